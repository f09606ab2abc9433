// SPDX-License-Identifier: Apache-2.0
#include "app/education/CreateWeblinkTableViewController.h"

#include "app/components/ShowAlert.h"
#include "app/education/EducationStyle.h"
#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "kit/catalog/AppApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {

using platform::ui::Rect;
using platform::ui::TableViewCell;

namespace {

// Builds the web link form in code, checks the typed address and sends the new link to the server.
// loadView creates the controls and wires them, and viewDidLoad then fills in their texts and
// starting state. Done leads through webLinkAddress to createWeblink, whose answer arrives in
// weblinkCreationFinished. A refused address or a failed request keeps the form open with its
// entries, while success closes it and then tells the delegate.
constexpr int kTextSection = 0;
constexpr int kFullScreenSection = 1;

std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  // Text made up of blanks alone has no first character to keep, and npos would make substr throw.
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

/// A row of the form: a label and a control beside it.
std::shared_ptr<TableViewCell> formRow(const std::shared_ptr<platform::ui::Label>& label,
                                       const std::shared_ptr<platform::ui::View>& control) {
  // The control ends at y 38, which is where loadView places the address problem label.
  auto cell = std::make_shared<TableViewCell>();
  label->setFrame(Rect(16, 8, 110, 28));
  control->setFrame(Rect(130, 6, 220, 32));
  cell->contentView()->addSubview(label);
  cell->contentView()->addSubview(control);
  return cell;
}

}  // namespace

CreateWeblinkTableViewController::CreateWeblinkTableViewController(std::shared_ptr<TeacherConsole> console)
    : TableViewController(platform::ui::TableView::Style::grouped), console_(std::move(console)) {}

// Returns the trimmed text as typed, not a form rebuilt from the parsed URL. The checks run in
// order, so scheme and host are read only from a URL that parsed, and the host's text only when
// there is one. A bare word without a scheme is refused.
std::optional<std::string> CreateWeblinkTableViewController::webLinkAddress(const std::string& typed) {
  const std::string address = trimmed(typed);
  const auto url = platform::URL::fromString(address);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || !url->host() || url->host()->empty()) {
    return std::nullopt;
  }
  return address;
}

void CreateWeblinkTableViewController::loadView() {
  // The base class goes first, so that its table exists before the sections are set.
  TableViewController::loadView();
  nameLabel = std::make_shared<platform::ui::Label>();
  urlLabel = std::make_shared<platform::ui::Label>();
  fullScreenLabel = std::make_shared<platform::ui::Label>();
  nameTextField = std::make_shared<platform::ui::TextField>();
  nameTextField->setAccessibilityIdentifier("Name");
  urlTextField = std::make_shared<platform::ui::TextField>();
  urlTextField->setAccessibilityIdentifier("URL");
  urlTextField->setKeyboardType(platform::ui::KeyboardType::url);
  fullScreenSwitch = std::make_shared<platform::ui::Switch>();
  fullScreenSwitch->setAccessibilityIdentifier("Full screen");
  // Kept in a variable, unlike the other rows, because the problem label is added to the same
  // cell.
  auto urlRow = formRow(urlLabel, urlTextField);
  urlProblemLabel = std::make_shared<platform::ui::Label>(Rect(130, 38, 220, 20));
  urlProblemLabel->setAccessibilityIdentifier("urlProblem");
  urlProblemLabel->setHidden(true);
  urlRow->contentView()->addSubview(urlProblemLabel);
  // The section and row counts given here, two rows and then one, are repeated in numberOfSections
  // and numberOfRowsInSection; a new row has to be added in both places.
  setStaticSections({{std::nullopt, std::nullopt, {formRow(nameLabel, nameTextField), urlRow}},
                     {std::nullopt, std::nullopt, {formRow(fullScreenLabel, fullScreenSwitch)}}});

  for (const auto& field : {nameTextField, urlTextField}) {
    field->addTarget(platform::ui::ControlEvent::editingChanged, [this] { updateDoneButton(); });
  }
  // The controller owns the buttons and they own their actions, so a strong capture would form a
  // cycle and keep the form alive. After it is gone a tap does nothing.
  const std::weak_ptr<ViewController> weak = weak_from_this();
  doneButton = std::make_shared<platform::ui::BarButtonItem>(
      localizedText("Done"), platform::ui::BarButtonItem::Style::done, [weak] {
        if (auto self = weak.lock())
          std::static_pointer_cast<CreateWeblinkTableViewController>(self)->doneButtonClicked();
      });
  cancelButton = std::make_shared<platform::ui::BarButtonItem>(
      localizedText("Cancel"), platform::ui::BarButtonItem::Style::plain, [weak] {
        if (auto self = weak.lock())
          std::static_pointer_cast<CreateWeblinkTableViewController>(self)->cancelButtonClicked();
      });
  navigationItem()->setRightBarButtonItem(doneButton);
  navigationItem()->setLeftBarButtonItem(cancelButton);
}

void CreateWeblinkTableViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(educationTintColor());
  setTitle(localizedText("Create Weblink"));
  nameLabel->setText(localizedText("Name"));
  nameTextField->setPlaceholder(localizedText("Required"));
  urlLabel->setText(localizedText("URL"));
  urlTextField->setPlaceholder(localizedText("Required"));
  // Both fields start empty, and updateDoneButton runs only on an edit, so the first state is set
  // by hand.
  doneButton->setEnabled(false);
  fullScreenLabel->setText(localizedText("Full screen"));
  fullScreenSwitch->setOn(false);
}

int CreateWeblinkTableViewController::numberOfSections(platform::ui::TableView&) { return 2; }

int CreateWeblinkTableViewController::numberOfRowsInSection(platform::ui::TableView&, int section) {
  return section == kTextSection ? 2 : 1;
}

std::optional<std::string> CreateWeblinkTableViewController::titleForFooterInSection(platform::ui::TableView&,
                                                                                     int section) {
  if (section != kFullScreenSection) return std::nullopt;
  return localizedText("edu_fullscreen_webclip_description");
}

// Looks only for empty texts; the address itself is examined when Done is tapped. Any edit in
// either field also takes away an earlier refusal, which may no longer fit the text.
void CreateWeblinkTableViewController::updateDoneButton() {
  doneButton->setEnabled(!nameTextField->text().empty() && !urlTextField->text().empty());
  urlProblemLabel->setHidden(true);
}

void CreateWeblinkTableViewController::doneButtonClicked() {
  const auto address = webLinkAddress(urlTextField->text());
  // The refusal is shown under the field and Done stays enabled; the next edit hides the message.
  if (!address) {
    urlProblemLabel->setText(localizedText("edu_weblink_url_refused"));
    urlProblemLabel->setHidden(false);
    return;
  }
  createWeblink(*address, nameTextField->text(), fullScreenSwitch->isOn());
}

void CreateWeblinkTableViewController::cancelButtonClicked() { dismiss(true); }

void CreateWeblinkTableViewController::createWeblink(const std::string& url, const std::string& name, bool fullScreen) {
  // webLink takes the name first, whereas this method takes the address first. Both are strings,
  // so a swap would compile unnoticed.
  const auto app = brenvoldkit::BrenvoldApp::webLink(name, url, fullScreen);
  doneButton->setEnabled(false);
  // The answer is directed to the main queue, since it touches the form's controls, and carries
  // the session token of the teacher who asked.
  brenvoldkit::AppApi::create(app, postingTo<brenvoldkit::Result<brenvoldkit::BrenvoldApp>>(
                                       platform::DispatchQueue::main(), console_->sessionToken(),
                                       std::static_pointer_cast<CreateWeblinkTableViewController>(shared_from_this()),
                                       [](CreateWeblinkTableViewController& form, auto result) {
                                         form.weblinkCreationFinished(std::move(result));
                                       }));
}

void CreateWeblinkTableViewController::weblinkCreationFinished(brenvoldkit::Result<brenvoldkit::BrenvoldApp> result) {
  if (!result) {
    showAlert(shared_from_this(), "The weblink creation failed", "Please try again");
    // Turned on again so that the same entries can be sent once more; createWeblink had switched
    // it off.
    doneButton->setEnabled(true);
    return;
  }
  // Copied because the completion runs once the form has closed and does not capture the form: the
  // listener and the created app travel with it. A missing delegate is allowed, and the form then
  // just closes.
  auto listener = delegate;
  dismiss(true, forUser(console_->sessionToken(), [listener, app = std::move(result.value())] {
            if (listener) listener->weblinkCreated(app);
          }));
}

}  // namespace brenvold
