#include "ui/update_dialog_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/update_run.h"

namespace ovl {
namespace {

// What reaches the state: the user's clicks and closes, and the run's calls.
enum class Event { ClickTicked, ClickEmpty, Close, Running, InstallStep, Finished, Failed, FailureSeen };

std::string ClickName(UpdateDialogState::Click click) {
  switch (click) {
    case UpdateDialogState::Click::Nothing:
      return "nothing";
    case UpdateDialogState::Click::Run:
      return "run";
    case UpdateDialogState::Click::NothingTicked:
      return "nothing ticked";
    case UpdateDialogState::Click::Finish:
      return "finish";
  }
  return "?";
}

std::string TurnName(const UpdateDialogState::PhaseTurn& turn) {
  std::string name;
  for (const auto& [on, word] : {std::pair{turn.runOver, "over"}, std::pair{turn.closeAgain, "close again"},
                                 std::pair{turn.pressFinish, "press finish"}}) {
    if (on) name += name.empty() ? word : std::string(", ") + word;
  }
  return name;
}

// The state's answer to `event`, in words.
std::string Apply(UpdateDialogState& state, Event event) {
  switch (event) {
    case Event::ClickTicked:
      return ClickName(state.OnDownloadClick({.software = true, .radioList = false}));
    case Event::ClickEmpty:
      return ClickName(state.OnDownloadClick({}));
    case Event::Close:
      return state.OnClose() ? "ends" : "waits";
    case Event::Running:
      return TurnName(state.OnPhase(RunPhase::Running));
    case Event::InstallStep:
      state.OnInstallStep();
      return "";
    case Event::Finished:
      return TurnName(state.OnPhase(RunPhase::Finished));
    case Event::Failed:
      return TurnName(state.OnPhase(RunPhase::Failed));
    case Event::FailureSeen:
      return state.OnFailureSeen() ? "ends" : "stays";
  }
  return "?";
}

struct Step {
  Event event;
  std::string answer;
  RunPhase phase;  // after the event
  bool cancelEnabled;
};

struct Case {
  const char* name;
  bool unattended;
  std::vector<Step> steps;
  DialogEnd end;
};

using P = RunPhase;
using E = Event;

TEST(UpdateDialogState, ClicksClosesAndTheRunsCallsInTurn) {
  const Case cases[] = {
      {"a ticked choice runs; Patientez does nothing; Terminer ends it finished",
       false,
       {{E::ClickTicked, "run", P::Running, true},
        {E::Running, "", P::Running, true},
        {E::ClickTicked, "nothing", P::Running, true},
        {E::InstallStep, "", P::Running, false},
        {E::Finished, "over", P::Finished, false},
        {E::ClickTicked, "finish", P::Finished, false}},
       DialogEnd::Finished},
      {"nothing ticked: the run is asked and refuses, the choice stays",
       false,
       {{E::ClickEmpty, "nothing ticked", P::Choosing, true}, {E::Close, "ends", P::Choosing, true}},
       DialogEnd::Cancelled},
      {"a close before the install step ends the dialog at once, cancelled",
       false,
       {{E::ClickTicked, "run", P::Running, true}, {E::Close, "ends", P::Running, true}},
       DialogEnd::Cancelled},
      {"a close during the install step waits for its end; after Termine it completes",
       false,
       {{E::ClickTicked, "run", P::Running, true},
        {E::InstallStep, "", P::Running, false},
        {E::Close, "waits", P::Running, false},
        {E::Finished, "over, close again", P::Finished, false},
        {E::Close, "ends", P::Finished, false}},
       DialogEnd::Completed},
      {"a close that waited for a step that failed cancels",
       false,
       {{E::ClickTicked, "run", P::Running, true},
        {E::InstallStep, "", P::Running, false},
        {E::Close, "waits", P::Running, false},
        {E::Failed, "over, close again", P::Failed, true},
        {E::Close, "ends", P::Failed, true}},
       DialogEnd::Cancelled},
      {"a close after Termine completes the update",
       false,
       {{E::ClickTicked, "run", P::Running, true},
        {E::Finished, "over", P::Finished, false},
        {E::Close, "ends", P::Finished, false}},
       DialogEnd::Completed},
      {"the close made again is made once",
       false,
       {{E::ClickTicked, "run", P::Running, true},
        {E::InstallStep, "", P::Running, false},
        {E::Close, "waits", P::Running, false},
        {E::Failed, "over, close again", P::Failed, true},
        {E::ClickTicked, "run", P::Running, true},
        {E::Finished, "over", P::Finished, false}},
       DialogEnd::Cancelled},
      {"after a failure the choice is back and a click runs again; attended, the failure ends nothing",
       false,
       {{E::ClickTicked, "run", P::Running, true},
        {E::Failed, "over", P::Failed, true},
        {E::FailureSeen, "stays", P::Failed, true},
        {E::ClickEmpty, "nothing ticked", P::Failed, true},
        {E::ClickTicked, "run", P::Running, true}},
       DialogEnd::Cancelled},
      {"unattended, a finished run presses Terminer",
       true,
       {{E::ClickTicked, "run", P::Running, true},
        {E::InstallStep, "", P::Running, false},
        {E::Finished, "over, press finish", P::Finished, false},
        {E::ClickTicked, "finish", P::Finished, false}},
       DialogEnd::Finished},
      {"unattended, a failed run ends the dialog failed once its failure is seen",
       true,
       {{E::ClickTicked, "run", P::Running, true},
        {E::Failed, "over", P::Failed, true},
        {E::FailureSeen, "ends", P::Failed, true}},
       DialogEnd::Failed},
      {"unattended, a failure seen once a new run is under way ends nothing",
       true,
       {{E::ClickTicked, "run", P::Running, true},
        {E::Failed, "over", P::Failed, true},
        {E::Running, "", P::Running, true},
        {E::FailureSeen, "stays", P::Running, true}},
       DialogEnd::Cancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateDialogState state(c.unattended);
    EXPECT_EQ(state.StartsByItself(), c.unattended);
    EXPECT_EQ(state.AnswersForTheUser(), c.unattended);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(Apply(state, step.event), step.answer);
      EXPECT_EQ(state.Phase(), step.phase);
      EXPECT_EQ(state.CancelEnabled(), step.cancelEnabled);
    }
    EXPECT_EQ(state.End(), c.end);
  }
}

// The items named after "Terminé." are those the run started with, in the tree's order.
TEST(UpdateDialogState, InstalledItemsNameTheStartedOnesInOrder) {
  RunInputs inputs;
  inputs.offer.software = {"2.2", "25/03/10", "Logiciel"};
  inputs.offer.radioList = {"45", "01/02/10", "Radios"};
  inputs.offer.softwareNewer = inputs.offer.radioListNewer = true;
  const struct {
    Selection started;
    const char* items;
  } cases[] = {
      {{.software = true, .radioList = true}, "Ondaleo 2.2, Liste des radios 45"},
      {{.software = false, .radioList = true}, "Liste des radios 45"},
      {{.software = true, .radioList = false}, "Ondaleo 2.2"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InstalledItems(inputs, c.started), c.items);
}

}  // namespace
}  // namespace ovl
