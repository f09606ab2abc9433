// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>

#include "UiTestSupport.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform::ui {
namespace {

using testing::UiTest;

// A small flow built the way screens are: a login-like form, a pushed list, a presented sheet and
// an alert. Controls are made in loadView (the interface file), behaviour is wired in viewDidLoad.

class SheetScreen : public ViewController {
 public:
  // Runs only after the sheet has been dismissed, with the text the note held when "Send" was
  // chosen in the alert. It may stay empty, and cancelling never calls it.
  std::function<void(const std::string&)> onSent;
  std::shared_ptr<TextView> note = std::make_shared<TextView>();
  std::shared_ptr<Button> send = std::make_shared<Button>(Button::ButtonType::system);

  void loadView() override {
    ViewController::loadView();
    note->setAccessibilityIdentifier("note");
    send->setTitle("Send");
    view()->addSubview(note);
    view()->addSubview(send);
  }
  void viewDidLoad() override {
    setTitle("Request");
    // Cancel dismisses without a completion, so onSent does not run and the presenting screen
    // hears nothing.
    navigationItem()->setLeftBarButtonItem(
        std::make_shared<BarButtonItem>("Cancel", BarButtonItem::Style::plain, [this] { dismiss(true); }));
    send->addTarget(ControlEvent::touchUpInside, [this] { confirm(); });
  }
  // Takes the alert's message from the note at the moment of the tap, so typing "Please" and
  // tapping Send shows "Please" in the alert. Nothing is sent yet: only the alert's own Send
  // action goes further.
  void confirm() {
    auto alert = std::make_shared<AlertController>("Send request?", note->text(), AlertController::Style::alert);
    alert->addAction(std::make_shared<AlertAction>("Cancel", AlertAction::Style::cancel));
    alert->addAction(std::make_shared<AlertAction>("Send", AlertAction::Style::default_, [this](AlertAction&) {
      // The text and onSent are both copied into the completion, so reporting the result does not
      // depend on this sheet still existing once its dismissal has finished.
      auto text = note->text();
      dismiss(true, [callback = onSent, text] {
        if (callback) callback(text);
      });
    }));
    present(alert, true);
  }
};

// The screen reached after login. It owns the outcome of a request: the sheet only hands back a
// text, and this screen turns it into the status label.
class ListScreen : public ViewController {
 public:
  std::shared_ptr<SegmentedControl> filter =
      std::make_shared<SegmentedControl>(std::vector<std::string>{"All", "Updates"});
  std::shared_ptr<Label> rows = std::make_shared<Label>();
  std::shared_ptr<Label> status = std::make_shared<Label>();

  void loadView() override {
    ViewController::loadView();
    // The selection has to be in place before viewDidLoad calls showRows, which reads it to pick
    // the first rows.
    filter->setSelectedSegmentIndex(0);
    rows->setNumberOfLines(0);
    // Hidden views are left out of the rendered screen, so no status line appears in the
    // transcript until a request has been sent.
    status->setHidden(true);
    for (const auto& v : std::vector<std::shared_ptr<View>>{filter, rows, status}) view()->addSubview(v);
  }
  void viewDidLoad() override {
    setTitle("Apps");
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>("Add", BarButtonItem::Style::plain, [this] {
      auto sheet = std::make_shared<SheetScreen>();
      // Set before the sheet is presented, so every way through the sheet finds it in place.
      // Sending "Please" makes the label read "Requested: Please" and then reveals it.
      sheet->onSent = [this](const std::string& text) {
        status->setText("Requested: " + text);
        status->setHidden(false);
      };
      // The sheet gets a navigation controller of its own, which gives its title and Cancel item a
      // bar to appear in. As a result the list's presented controller is that navigation
      // controller, not the SheetScreen itself.
      present(std::make_shared<NavigationController>(sheet), true);
    }));
    filter->addTarget(ControlEvent::valueChanged, [this] { showRows(); });
    // Fills the rows once for the initial selection; later changes come through the valueChanged
    // target.
    showRows();
  }
  // Index 0 ("All") lists both apps; any other index lists only "Maps".
  void showRows() { rows->setText(filter->selectedSegmentIndex() == 0 ? "Mail\nMaps" : "Maps"); }
};

// The form offers login only while both fields hold text. The button and the return key end in the
// same submit(), which moves on to the list after a delay on the main loop.
class LoginScreen : public ViewController, public TextFieldDelegate {
 public:
  std::shared_ptr<TextField> server = std::make_shared<TextField>();
  std::shared_ptr<TextField> password = std::make_shared<TextField>();
  std::shared_ptr<Switch> savePassword = std::make_shared<Switch>();
  std::shared_ptr<Button> login = std::make_shared<Button>(Button::ButtonType::system);
  std::shared_ptr<ActivityIndicatorView> spinner = std::make_shared<ActivityIndicatorView>();

  void loadView() override {
    ViewController::loadView();
    auto heading = std::make_shared<Label>();
    heading->setText("Welcome");
    // Scripts reach this field as "server" through its identifier, while the password field has
    // none and is addressed by its placeholder, "Password".
    server->setAccessibilityIdentifier("server");
    server->setPlaceholder("https://server");
    password->setPlaceholder("Password");
    // A secure field is rendered as bullets, so "secret" shows as six of them and the text itself
    // stays out of the transcript.
    password->setSecureTextEntry(true);
    savePassword->setAccessibilityIdentifier("savePassword");
    login->setTitle("Login");
    // A plain container without an identifier gets no line in the rendered screen, so the controls
    // inside it print at the top level.
    auto form = std::make_shared<View>();
    for (const auto& v : std::vector<std::shared_ptr<View>>{heading, server, password, savePassword, login, spinner}) {
      form->addSubview(v);
    }
    view()->addSubview(form);
  }
  void viewDidLoad() override {
    setTitle("Login");
    // shared_from_this() works only once a shared_ptr owns the controller, so this belongs here
    // and not in a constructor. It yields the base type, hence the cast to reach the
    // TextFieldDelegate side.
    auto self = std::static_pointer_cast<LoginScreen>(shared_from_this());
    server->setDelegate(self);
    password->setDelegate(self);
    for (const auto& field : {server, password}) {
      field->addTarget(ControlEvent::editingChanged, [this] { update(); });
    }
    login->addTarget(ControlEvent::touchUpInside, [this] { submit(); });
    // Both fields start empty, so this first call disables the button before anything has been
    // typed.
    update();
  }
  // Return obeys the same condition as the button: with a field still empty it does nothing.
  // Checking isEnabled() keeps the rule in update() alone.
  bool textFieldShouldReturn(TextField&) override {
    if (login->isEnabled()) submit();
    return false;
  }
  // With a server typed but no password the result is still disabled; clearing either field later
  // disables the button again, because each edit comes back here.
  void update() { login->setEnabled(!server->text().empty() && !password->text().empty()); }
  void submit() {
    // Ends editing first, which is why the "editing" mark is gone from the server field in the
    // screen printed after submitting.
    view()->endEditing(true);
    spinner->startAnimating();
    // The answer arrives later on the main loop, as a network reply would.
    RunLoop::main().postAfter(Seconds(1), [this] {
      spinner->stopAnimating();
      // The navigation controller is looked up when the callback runs, so this screen must be
      // inside one by then. Each login pushes a fresh ListScreen, with its filter back on "All".
      navigationController()->pushViewController(std::make_shared<ListScreen>(), true);
    });
  }
};

class ScreenFlowTest : public UiTest {
 protected:
  ScreenFlowTest() : nav(std::make_shared<NavigationController>(loginScreen)) { window = show(nav); }
  std::string screen() { return ScreenText::render(*window); }

  // Members are initialised in declaration order, and the constructor builds nav from loginScreen.
  // Declaring nav first would hand it a pointer that has not been set up yet.
  std::shared_ptr<LoginScreen> loginScreen = std::make_shared<LoginScreen>();
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<Window> window;
};

// Compares the whole transcript: each command is echoed after "> ", followed by the screen it
// leaves, and a refused command adds a line starting with "!". The script is a raw string, so the
// \n after "secret" reaches the driver as a backslash and an n, which it plays as the return key;
// that submits the form without a tap. "wait 1" then covers the one second delay in submit().
TEST_F(ScreenFlowTest, TheDriverWalksTheFlowAndPrintsEachScreen) {
  std::istringstream script(R"(# log in, open the sheet, send the request
tap Login
type server https://mdm.example
type Password secret\n
wait 1
select 2
tap Add
type note Please
tap Send
alert Send
back
)");
  std::ostringstream out;
  InputDriver driver(out);
  // run() returns the number of commands that failed.
  EXPECT_EQ(driver.run(script), 1);  // the first tap finds the button disabled
  // The password is masked in the echo by eight asterisks although "secret" has six letters, so
  // the echo does not give away its length. While the sheet is up only the presented layers are
  // printed, not the list below. After "back" the same LoginScreen returns with its texts kept and
  // its spinner stopped.
  EXPECT_EQ(out.str(), R"(> tap Login
NavigationBar "Login"
Label "Welcome"
TextField #server "" placeholder="https://server"
TextField "" placeholder="Password"
Switch #savePassword off
Button "Login" disabled
! Login is disabled: the screen does not offer it now (a field it needs may be empty, or it is not allowed here)
> type server https://mdm.example
NavigationBar "Login"
Label "Welcome"
TextField #server "https://mdm.example" placeholder="https://server" editing
TextField "" placeholder="Password"
Switch #savePassword off
Button "Login" disabled
> type Password ********\n
NavigationBar "Login"
Label "Welcome"
TextField #server "https://mdm.example" placeholder="https://server"
TextField "••••••" placeholder="Password"
Switch #savePassword off
Button "Login"
ActivityIndicator animating
> wait 1
NavigationBar < "Login" "Apps" ["Add"]
SegmentedControl [*All*|Updates]
Label "Mail\nMaps"
> select 2
NavigationBar < "Login" "Apps" ["Add"]
SegmentedControl [All|*Updates*]
Label "Maps"
> tap Add
== presented pageSheet
NavigationBar ["Cancel"] "Request"
TextView #note ""
Button "Send"
> type note Please
== presented pageSheet
NavigationBar ["Cancel"] "Request"
TextView #note "Please"
Button "Send"
> tap Send
== presented pageSheet
NavigationBar ["Cancel"] "Request"
TextView #note "Please"
Button "Send"
== presented overFullScreen
Alert "Send request?" message="Please"
  Action "Cancel" cancel
  Action "Send"
> alert Send
NavigationBar < "Login" "Apps" ["Add"]
SegmentedControl [All|*Updates*]
Label "Maps"
Label "Requested: Please"
> back
NavigationBar "Login"
Label "Welcome"
TextField #server "https://mdm.example" placeholder="https://server"
TextField "••••••" placeholder="Password"
Switch #savePassword off
Button "Login"
)");
}

// Walks the same path through the controls themselves, so a failure here points at the screens and
// not at the driver's parsing or printing.
TEST_F(ScreenFlowTest, DirectCallsReachTheSameStates) {
  // enterText raises editingChanged, which runs update(). Without that the button would still be
  // disabled and the tap below would return false.
  loginScreen->server->enterText("https://mdm.example");
  loginScreen->password->enterText("secret");
  EXPECT_TRUE(loginScreen->login->tap());
  EXPECT_TRUE(loginScreen->spinner->isAnimating());
  // Moves the loop's time forward by exactly the delay used in submit(), so the push happens
  // without really waiting.
  RunLoop::main().advance(Seconds(1));
  // The cast gives null if the list was not pushed, and the assertion then stops the test before
  // the pointer is used.
  auto list = std::dynamic_pointer_cast<ListScreen>(nav->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->appearance(), ViewController::Appearance::appeared);
  EXPECT_EQ(loginScreen->appearance(), ViewController::Appearance::disappeared);

  EXPECT_TRUE(list->navigationItem()->rightBarButtonItem()->tap());
  auto sheetNav = std::dynamic_pointer_cast<NavigationController>(list->presentedViewController());
  ASSERT_TRUE(sheetNav);
  auto sheet = std::static_pointer_cast<SheetScreen>(sheetNav->topViewController());
  sheet->note->enterText("Please");
  sheet->send->tap();
  auto alert = std::dynamic_pointer_cast<AlertController>(window->topmostViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "Please");
  EXPECT_TRUE(alert->chooseAction("Send"));
  // Lets whatever the dismissal has queued finish, since the status label is set only from its
  // completion.
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(list->status->text(), "Requested: Please");
  EXPECT_FALSE(list->status->isHidden());
}

TEST_F(ScreenFlowTest, OnlyTheTopLayerTakesInputAndBadCommandsSayWhy) {
  std::ostringstream out;
  InputDriver driver(out);
  // Presented without animation and without any action, so it is in front at once and "alert OK"
  // has nothing to match.
  loginScreen->present(std::make_shared<AlertController>("Busy", std::nullopt, AlertController::Style::alert), false);
  EXPECT_FALSE(driver.execute("type server x"));  // the form is under the alert
  EXPECT_FALSE(driver.execute("alert OK"));
  EXPECT_FALSE(driver.execute("back"));
  EXPECT_FALSE(driver.execute("wait soon"));
  EXPECT_FALSE(driver.execute("fly away"));
  std::string text = out.str();
  // Each text is searched for on its own. The one for "wait" is just the start of the message,
  // which goes on to name the range.
  for (const char* reason : {"! no field server", "! the alert has no enabled action OK",
                             "! the alert \"Busy\" is in front: going back works once it has gone",
                             "! wait needs a number of seconds", "! unknown command fly"}) {
    EXPECT_NE(text.find(reason), std::string::npos) << reason;
  }
}

TEST_F(ScreenFlowTest, WaitTakesFiniteSecondsUpToADay) {
  std::ostringstream out;
  InputDriver driver(out);
  const auto before = clock->now();
  // The list covers values that parse as numbers but are not finite, a finite one far too large,
  // one just past the limit (86400.5), a negative one, and a number with text after it. NaN
  // deserves its place because every ordering comparison with it is false, so a plain "below 0 or
  // above 86400" test would let it through.
  for (const char* refused : {"nan", "-nan", "inf", "-inf", "infinity", "1e300", "86400.5", "-1", "2 days"}) {
    EXPECT_FALSE(driver.execute(std::string("wait ") + refused)) << refused;
  }
  EXPECT_EQ(clock->now(), before) << "a refused wait let time pass";
  EXPECT_NE(out.str().find("! wait needs a number of seconds from 0 to 86400\n"), std::string::npos) << out.str();
  // Both ends of the range are accepted, and together the two waits must move the clock by exactly
  // 86400 seconds.
  EXPECT_TRUE(driver.execute("wait 86400"));
  EXPECT_TRUE(driver.execute("wait 0"));
  EXPECT_EQ(clock->now() - before, Seconds(86400));
}

TEST_F(ScreenFlowTest, InputIsReadALineAtATimeWithinItsBound) {
  const std::string longest(InputDriver::kMaxCommandLine, 'x');
  // The second line is exactly at the limit and the third is one byte over it, so the two sit on
  // either side of the bound.
  std::istringstream in("a\n" + longest + "\n" + longest + "y\nb\r\nlast");
  std::string line;
  // An overlong line is consumed to its end and reported with an empty text, so the next read
  // starts cleanly at "b". A carriage return is kept, and a last line without a newline still
  // counts as a line before the end is reported.
  const std::pair<InputDriver::LineRead, std::string> expected[] = {
      {InputDriver::LineRead::line, "a"},    {InputDriver::LineRead::line, longest},
      {InputDriver::LineRead::tooLong, ""},  {InputDriver::LineRead::line, "b\r"},
      {InputDriver::LineRead::line, "last"}, {InputDriver::LineRead::end, ""},
  };
  for (const auto& [read, text] : expected) {
    EXPECT_EQ(InputDriver::readLine(in, line), read);
    EXPECT_EQ(line, text);
  }

  // A run skips an overlong line, stops at a NUL byte and at "quit".
  std::ostringstream out;
  InputDriver driver(out);
  std::istringstream script("screen\n" + longest + "y\nexpect Welcome\nquit\nexpect nothing\n");
  // The single failure is the overlong line. "expect nothing" would have added a second one had it
  // been read.
  EXPECT_EQ(driver.run(script), 1);
  EXPECT_EQ(out.str().find("xxx"), std::string::npos);
  EXPECT_NE(out.str().find("! command line longer than 65536 bytes: skipped\n> expect Welcome\n"), std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("nothing"), std::string::npos) << "read past quit";
  // Empties the buffer so that the exact comparison below sees only the second run.
  out.str("");
  // The length is given because a string built from the bare literal would end at the NUL. It adds
  // up as 15 bytes for the first line, 8 for the one holding the NUL and 15 for the last, 38 in
  // all.
  std::istringstream binary(std::string("expect Welcome\nscr\0een\nexpect nothing\n", 38));
  EXPECT_EQ(driver.run(binary), 1);
  EXPECT_EQ(out.str(), "> expect Welcome\n! the input is not text (it holds a NUL byte): stopped\n");
}

// The outer stack is login, container; the inner one, shown inside the container, is list, detail.
// Each "back" pops the innermost stack that still has something above its root.
TEST_F(ScreenFlowTest, BackLeavesTheInnermostNavigationFirst) {
  // A signed-in screen pushed over the login screen holds its own navigation (a menu's content).
  auto container = std::make_shared<ViewController>();
  auto inner = std::make_shared<NavigationController>(std::make_shared<ListScreen>());
  nav->pushViewController(container, false);
  // The child is attached in three steps: adopt the controller, add its view, then tell it the
  // move is complete.
  container->addChildViewController(inner);
  container->view()->addSubview(inner->view());
  inner->didMoveToParentViewController(container);
  auto detail = std::make_shared<ViewController>();
  detail->setTitle("Detail");
  inner->pushViewController(detail, false);

  std::ostringstream out;
  InputDriver driver(out);
  EXPECT_TRUE(driver.execute("back"));
  EXPECT_EQ(inner->topViewController(), inner->viewControllers().front());
  EXPECT_EQ(nav->topViewController(), container) << "the outer navigation stays";
  EXPECT_TRUE(driver.execute("back"));  // the inner one is at its root: the outer one goes back
  EXPECT_EQ(nav->topViewController(), loginScreen);
  EXPECT_FALSE(driver.execute("back"));

  // An outer navigation whose bar is hidden shows no back item: nothing goes back past the inner root.
  nav->pushViewController(container, false);
  nav->setNavigationBarHidden(true);
  inner->pushViewController(detail, false);
  EXPECT_TRUE(driver.execute("back"));
  EXPECT_FALSE(driver.execute("back"));
  EXPECT_EQ(nav->topViewController(), container);
}

// The recogniser's callback logs each state with its vertical translation, so the order of the
// events and their values are checked together.
TEST_F(ScreenFlowTest, DragPlaysAPanOnTheNamedViewFromBeganToEnded) {
  std::vector<std::string> seen;
  auto handle = std::make_shared<View>(Rect(0, 0, 20, 20));
  handle->setAccessibilityIdentifier("handle");
  handle->addGestureRecognizer(
      std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::pan, [&](GestureRecognizer& g) {
        // Anything other than began or changed is logged as "ended", so this log would not tell a
        // cancelled pan from a finished one.
        const char* state = g.state() == GestureRecognizer::State::began     ? "began"
                            : g.state() == GestureRecognizer::State::changed ? "changed"
                                                                             : "ended";
        seen.push_back(std::string(state) + " " + ScreenText::number(g.translationInView(nullptr).y));
      }));
  loginScreen->view()->addSubview(handle);
  // It has a name the driver could find but only a tap recogniser, so dragging it must be refused
  // just like a name that does not exist.
  auto tapOnly = std::make_shared<View>(Rect(0, 0, 20, 20));
  tapOnly->setAccessibilityIdentifier("button");
  tapOnly->addGestureRecognizer(std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::tap, [](auto&) {}));
  loginScreen->view()->addSubview(tapOnly);

  std::ostringstream out;
  InputDriver driver(out);
  EXPECT_TRUE(driver.execute("drag handle -42.5"));
  // The pan begins at 0, makes one move to the full distance and ends there, with no steps in
  // between.
  EXPECT_EQ(seen, (std::vector<std::string>{"began 0", "changed -42.5", "ended -42.5"}));
  for (const char* refused : {"drag handle", "drag handle far", "drag button 10", "drag nothing 10", "drag"}) {
    EXPECT_FALSE(driver.execute(refused)) << refused;
  }
  // Still the three entries from the accepted drag: no refused command reached the recogniser.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_NE(out.str().find("! nothing named button to drag"), std::string::npos) << out.str();
}

TEST_F(ScreenFlowTest, ExpectChecksTheScreenOnShowWithoutPrintingItAgain) {
  std::ostringstream out;
  InputDriver driver(out);
  EXPECT_TRUE(driver.execute("expect Welcome"));
  EXPECT_TRUE(driver.execute("expect-not Requested"));
  EXPECT_FALSE(driver.execute("expect Requested"));
  EXPECT_FALSE(driver.execute("expect-not Welcome"));
  EXPECT_FALSE(driver.execute("expect"));
  // The exact match shows that a check that holds leaves only its echo, and one that fails adds a
  // single reason line.
  EXPECT_EQ(out.str(),
            "> expect Welcome\n> expect-not Requested\n"
            "> expect Requested\n! not on screen: Requested\n"
            "> expect-not Welcome\n! on screen: Welcome\n"
            "> expect\n! expect needs a text\n");
}

// Needs no window or fixture, since render() accepts a bare view. The root and the group get no
// line, while "banner" gets one because of its identifier and indents its child by two spaces.
TEST(ScreenText, RendersAKnownTreeLeavingOutHiddenViewsAndPlainContainers) {
  auto root = std::make_shared<View>();
  auto group = std::make_shared<View>();
  auto title = std::make_shared<Label>();
  title->setText("Say \"hi\"");
  auto hidden = std::make_shared<Label>();
  hidden->setText("secret");
  hidden->setHidden(true);
  auto identified = std::make_shared<View>();
  identified->setAccessibilityIdentifier("banner");
  auto button = std::make_shared<Button>();
  // With no title set, the button is described by its image name instead.
  button->setImage(std::make_shared<Image>("ic_info_i", Size{20, 20}));
  button->setSelected(true);
  auto faded = std::make_shared<Button>();
  faded->setTitle("Gone");
  // A fully transparent view is left out just as a hidden one is, so "Gone" must not appear.
  faded->setAlpha(0);
  root->addSubview(group);
  group->addSubview(title);
  group->addSubview(hidden);
  root->addSubview(identified);
  identified->addSubview(button);
  identified->addSubview(faded);
  EXPECT_EQ(ScreenText::render(*root),
            "Label \"Say \\\"hi\\\"\"\n"
            "View #banner\n"
            "  Button image=\"ic_info_i\" selected\n");
}

}  // namespace
}  // namespace platform::ui
