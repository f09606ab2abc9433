// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform::ui {
namespace {

using testing::UiTest;

// Exercises the controls without a real screen: each test sets a control up in code, acts on it as
// a user would through calls such as tap, enterText or pressReturn, and compares state, return
// value and reported events. Small delegate classes record what they are told and veto some
// actions, so that refusals can be checked beside successes. Setting a value in code and changing
// it as the user are kept apart, because event counts are expected to follow the user's changes.
class ControlsTest : public UiTest {};

TEST_F(ControlsTest, LabelTruncationFollowsTheMeasurer) {
  // 10 pt font: 5 pt per character, 12 pt per line.
  struct Case {
    const char* text;
    Rect frame;
    int lines;
    // Zero leaves shrinking switched off; a positive value turns it on and sets how small the font
    // may get.
    double minimumScale;
    bool truncated;
  };
  // With 5 points a character, "abcde" needs 25 and is cut in a width of 20. At scale 0.5 it needs
  // 12.5 and fits, while twelve characters still need 30 and stay truncated. Two lines of 12
  // points fit a height of 24, three need 36.
  const Case cases[] = {
      {"abcd", Rect(0, 0, 20, 12), 1, 0, false},           {"abcde", Rect(0, 0, 20, 12), 1, 0, true},
      {"abcde", Rect(0, 0, 20, 12), 1, 0.5, false},  // shrinks to fit
      {"abcdefghijkl", Rect(0, 0, 20, 12), 1, 0.5, true},  {"ab cd ef", Rect(0, 0, 25, 24), 2, 0, false},
      {"ab cd ef gh ij", Rect(0, 0, 25, 24), 2, 0, true},  // needs three lines
      {"ab cd ef gh ij", Rect(0, 0, 25, 24), 0, 0, true},  // unlimited lines, too short a frame
      {"ab cd ef gh ij", Rect(0, 0, 25, 36), 0, 0, false}, {"", Rect(0, 0, 0, 0), 1, 0, false},
  };
  for (const auto& c : cases) {
    auto label = std::make_shared<Label>(c.frame);
    label->setFont(Font::systemFont(10));
    label->setNumberOfLines(c.lines);
    label->setText(std::string(c.text));
    if (c.minimumScale > 0) {
      label->setAdjustsFontSizeToFitWidth(true);
      label->setMinimumScaleFactor(c.minimumScale);
    }
    EXPECT_EQ(label->isTruncated(), c.truncated) << c.text << " lines " << c.lines;
  }
}

TEST_F(ControlsTest, LabelTextAndStyledTextReplaceEachOther) {
  Label label;
  label.setAttributedText(AttributedString("styled"));
  EXPECT_EQ(label.text(), "styled");
  label.setText("plain");
  // Plain text drops the styled text, just as the styled text above supplied text(). Setting
  // nullopt clears the label altogether, which differs from setting an empty string.
  EXPECT_FALSE(label.attributedText());
  label.setText(std::nullopt);
  EXPECT_FALSE(label.text());
}

TEST_F(ControlsTest, ButtonFallsBackToTheNormalStateAndTapsOnlyWhenReachable) {
  auto button = std::make_shared<Button>();
  button->setTitle("Next");
  button->setTitle("Wait", ControlState::disabled);
  button->setTitleColor(Color::black());
  button->setTitleColor(Color::rgba(1, 0, 0), ControlState::selected);
  int taps = 0;
  button->addTarget(ControlEvent::touchUpInside, [&] { ++taps; });

  EXPECT_EQ(button->titleForState(ControlState::highlighted), "Next");
  // No colour was set for the two states combined, so the one for selected is used. Highlighted
  // alone has no title either and gets the normal one.
  EXPECT_EQ(button->titleColorForState(ControlState::selected | ControlState::highlighted), Color::rgba(1, 0, 0));
  EXPECT_TRUE(button->tap());
  EXPECT_FALSE(button->isHighlighted());

  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "Wait");
  EXPECT_EQ(button->titleLabel()->text(), "Wait");
  EXPECT_FALSE(button->tap());
  button->setEnabled(true);
  button->setHidden(true);
  EXPECT_FALSE(button->tap());
  button->setHidden(false);
  // The button itself is enabled and visible again here; the parent that takes no touches is what
  // stops the tap. Of the four taps tried, the first alone is counted.
  auto parent = std::make_shared<View>();
  parent->addSubview(button);
  parent->setUserInteractionEnabled(false);
  EXPECT_FALSE(button->tap());
  EXPECT_EQ(taps, 1);
}

class FieldDelegate : public TextFieldDelegate {
 public:
  // Refuses the whole replacement if it holds a blank anywhere, so "has space" leaves the field's
  // text as it was and sends no editingChanged.
  bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement) override {
    return replacement.find(' ') == std::string::npos;
  }
  bool textFieldShouldReturn(TextField&) override {
    ++returns;
    // Saying no keeps editingDidEndOnExit from being sent, and the field goes on editing until
    // resignFirstResponder is called.
    return false;
  }
  void textFieldDidBeginEditing(TextField&) override { events.emplace_back("begin"); }
  void textFieldDidEndEditing(TextField&) override { events.emplace_back("end"); }
  int returns = 0;
  std::vector<std::string> events;
};

TEST_F(ControlsTest, TextFieldAsksItsDelegateAndSendsEditingEvents) {
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto field = std::make_shared<TextField>();
  window->addSubview(field);
  auto delegate = std::make_shared<FieldDelegate>();
  field->setDelegate(delegate);
  int changes = 0, exits = 0;
  field->addTarget(ControlEvent::editingChanged, [&] { ++changes; });
  field->addTarget(ControlEvent::editingDidEndOnExit, [&] { ++exits; });

  EXPECT_TRUE(field->enterText("server.example"));
  EXPECT_FALSE(field->enterText("has space"));  // vetoed
  EXPECT_EQ(field->text(), "server.example");
  EXPECT_EQ(changes, 1);
  field->pressReturn();
  EXPECT_EQ(delegate->returns, 1);
  EXPECT_EQ(exits, 0);  // the delegate said no
  field->resignFirstResponder();
  // Text was entered twice but editing began once: the field kept the focus in between, also after
  // the vetoed entry.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin", "end"}));

  field->setSecureTextEntry(true);
  // One bullet stands for each of the 14 characters of "server.example", set between quotes. The
  // text itself outlived the end of editing.
  EXPECT_EQ(field->screenText(),
            "\"\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\"");
  field->setEnabled(false);
  EXPECT_FALSE(field->enterText("x"));
}

class NoNewlines : public TextViewDelegate {
 public:
  // Refuses a change that is exactly one newline, which is what the return key sends. Longer text
  // with a newline inside would pass.
  bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::string& text) override { return text != "\n"; }
  void textViewDidChange(TextView& view) override { seen.push_back(view.text()); }
  std::vector<std::string> seen;
};

TEST_F(ControlsTest, TextViewReportsChangesAndCanVetoTheReturnKey) {
  auto view = std::make_shared<TextView>();
  auto delegate = std::make_shared<NoNewlines>();
  view->setDelegate(delegate);
  EXPECT_TRUE(view->enterText("note"));
  EXPECT_FALSE(view->pressReturn());
  EXPECT_EQ(delegate->seen, (std::vector<std::string>{"note"}));
  view->setEditable(false);
  EXPECT_FALSE(view->enterText("x"));
}

TEST_F(ControlsTest, ValueControlsClampAndReportUserChanges) {
  auto toggle = std::make_shared<Switch>();
  int toggles = 0;
  toggle->addTarget(ControlEvent::valueChanged, [&] { ++toggles; });
  toggle->setOn(true);
  EXPECT_EQ(toggles, 0);  // code changes send nothing
  EXPECT_TRUE(toggle->tap());
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(toggles, 1);

  auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"All", "Updates"});
  int picks = 0;
  segments->addTarget(ControlEvent::valueChanged, [&] { ++picks; });
  // Five is outside the two segments and leaves none selected; the index is not clamped to the
  // last one.
  segments->setSelectedSegmentIndex(5);
  EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::noSegment);
  // selectIndex counts from 1 as the user does, while selectedSegmentIndex counts from 0: picking
  // 2 selects index 1, and picking 3 fails.
  EXPECT_TRUE(segments->selectIndex(2));
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);
  segments->setEnabled(false, 0);
  EXPECT_FALSE(segments->tapTitle("All"));
  EXPECT_FALSE(segments->selectIndex(3));
  // The index set in code, the tap on the disabled segment and the pick past the end all sent
  // nothing, which leaves the one successful pick.
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(segments->screenText(), "[All|*Updates*]");

  Slider slider;
  slider.setValue(3);
  EXPECT_EQ(slider.value(), 1);
  PageControl pages;
  pages.setNumberOfPages(3);
  pages.setCurrentPage(3);  // one past the end
  EXPECT_EQ(pages.currentPage(), 2);
  // With no pages the current page is 0, not the -1 that "last page" would work out to.
  pages.setNumberOfPages(0);
  EXPECT_EQ(pages.currentPage(), 0);
  ProgressView progress;
  progress.setProgress(-1);
  EXPECT_EQ(progress.progress(), 0);
}

TEST_F(ControlsTest, ActivityIndicatorHidesWhenStoppedAndRefreshControlReportsPulls) {
  ActivityIndicatorView spinner;
  EXPECT_TRUE(spinner.isHidden());
  spinner.startAnimating();
  EXPECT_FALSE(spinner.isHidden());
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.isHidden());
  // The flag takes effect at once: the spinner is still stopped, yet it shows as soon as it need
  // not hide.
  spinner.setHidesWhenStopped(false);
  EXPECT_FALSE(spinner.isHidden());

  auto refresh = std::make_shared<RefreshControl>();
  int pulls = 0;
  refresh->addTarget(ControlEvent::valueChanged, [&] { ++pulls; });
  EXPECT_TRUE(refresh->pullToRefresh());
  EXPECT_FALSE(refresh->pullToRefresh());  // already refreshing
  refresh->endRefreshing();
  EXPECT_FALSE(refresh->isRefreshing());
  EXPECT_EQ(pulls, 1);
}

class SearchRecorder : public SearchBarDelegate {
 public:
  void searchBarTextDidChange(SearchBar&, const std::string& text) override { events.push_back("change " + text); }
  void searchBarSearchButtonClicked(SearchBar&) override { events.emplace_back("search"); }
  void searchBarCancelButtonClicked(SearchBar&) override { events.emplace_back("cancel"); }
  std::vector<std::string> events;
};

TEST_F(ControlsTest, SearchBarReportsTypingSearchAndCancel) {
  auto bar = std::make_shared<SearchBar>();
  auto delegate = std::make_shared<SearchRecorder>();
  bar->setDelegate(delegate);
  bar->setShowsCancelButton(true);
  EXPECT_FALSE(bar->pressReturn());  // the search key is off while empty
  bar->enterText("mail");
  bar->pressReturn();
  // Tapping the bar as a whole counts as its cancel button, which was switched on above.
  bar->tap();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"change mail", "search", "cancel"}));
}

TEST_F(ControlsTest, TappableLabelsRunTheirGestureAfterAskingTheDelegate) {
  struct Refuse : GestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return allow; }
    bool allow = false;
  };
  auto label = std::make_shared<Label>();
  label->setText("Imprint");
  int taps = 0;
  auto tap = std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::tap, [&](GestureRecognizer&) { ++taps; });
  auto delegate = std::make_shared<Refuse>();
  tap->setDelegate(delegate);
  EXPECT_FALSE(label->matchesTitle("Imprint"));
  label->addGestureRecognizer(tap);
  // The title can be found as a tap target once the label has a recognizer; before that the label
  // is mere text. Whether the tap runs is still up to the delegate, asked anew each time.
  EXPECT_TRUE(label->matchesTitle("Imprint"));
  EXPECT_FALSE(label->tap());
  delegate->allow = true;
  EXPECT_TRUE(label->tap());
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace platform::ui
