/*
 * Tests a process whose steps are the members of an enum and whose moves come from a table of
 * regular expressions. A line of text is tried against the rows of the active step; the first
 * match closes that step as complete or failed and, unless the row ends the process on the same
 * step, activates the next. Flags for the whole process are kept beside the step statuses. A table
 * and an active step must both be set before lines are fed in. The last tests fix the JSON form of
 * this state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Exceptions.hpp"
#include "domain/process/MultiStepProcess.hpp"
#include "support/golden/Golden.hpp"

namespace Steps {

// Declared out of value order, with a gap at 1 and one member without a description.
// clang-format off
VARNOK_DESCRIBED_ENUM(Activation, std::int32_t,
    (Connect, 2, "Connecting"),
    (Check, 0, "Checking Encoder"),
    (Register, 3, "Registering"),
    (Report, 4, "Reporting"),
    (Done, 5));
// clang-format on

}  // namespace Steps

namespace {

using Steps::Activation;
using Varnok::Testing::ExpectGolden;
using Process = Varnok::Ostrel::Domain::MultiStepProcess<Activation>;
using Status = Process::Status;

// Each row gives the old step, the expression, the new step, whether the old step succeeded,
// whether the process is then complete, and an optional log message. Rows of one step are tried in
// the order they are added.
std::shared_ptr<Process::StateMachineDefn> Table() {
    auto table = std::make_shared<Process::StateMachineDefn>();
    table->Add(Activation::Check, "^ENC OK", Activation::Connect, true, false);
    // "ENC" also matches "ENC OK", so this row must stay below the stricter one. Placed first, it
    // would turn a good encoder check into a failure.
    table->Add(Activation::Check, "ENC", Activation::Connect, false, false, "encoder check failed");
    table->Add(Activation::Connect, "CONNECTED", Activation::Register, true, false);
    // The old and new step are the same and the completed flag is set, which is how the table ends
    // a process without moving to another step.
    table->Add(Activation::Register, "REG (OK|DONE)", Activation::Register, true, true);
    table->Add(Activation::Report, "CONNECTED", Activation::Done, true, true);
    return table;
}

TEST(MultiStepProcessTest, StepsFollowTheValueOrder) {
    Process process;
    ASSERT_EQ(process.Steps().size(), 5u);
    // The values are 0, 2, 3, 4 and 5, so Check comes first although Connect is declared first.
    // The gap at 1 produces no step.
    const Activation order[] = {Activation::Check, Activation::Connect, Activation::Register, Activation::Report,
                                Activation::Done};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(process.Steps()[i].Step, order[i]);
        EXPECT_TRUE(process.Steps()[i].IsPending());
    }
    EXPECT_EQ(process.Steps()[0].Description, "Checking Encoder");
    EXPECT_EQ(process.Steps()[4].Description, std::nullopt);
    // Value 1 belongs to no member. Reading such a step throws, while setting its status is
    // silently ignored and leaves no step current.
    EXPECT_THROW(process.GetStep(static_cast<Activation>(1)), Varnok::InvalidOperationException);
    EXPECT_THROW(process.GetStatus(static_cast<Activation>(1)), Varnok::InvalidOperationException);
    process.SetStatus(static_cast<Activation>(1), Status::Active);
    EXPECT_EQ(process.GetCurrentStep(), nullptr);
}

TEST(MultiStepProcessTest, LinesDriveTheStepsThroughTheTable) {
    Process process;
    process.StateMachine = Table();
    process.MakeActive(Activation::Check);

    // A line that matches nothing returns null and changes nothing, so ordinary device chatter can
    // be passed in freely.
    EXPECT_EQ(process.Transition("noise"), nullptr);
    // Only the active step's transitions apply, whatever else matches.
    EXPECT_EQ(process.Transition("CONNECTED"), nullptr);
    EXPECT_TRUE(process.GetStep(Activation::Check).IsActive());

    // Both expressions of the step match: the first added fires.
    const auto* fired = process.Transition("ENC OK");
    ASSERT_NE(fired, nullptr);
    EXPECT_TRUE(fired->Success);
    EXPECT_EQ(process.GetStatus(Activation::Check), Status::Complete);
    EXPECT_EQ(process.GetCurrentStep()->Step, Activation::Connect);

    // The expression is searched for anywhere in the line, so surrounding text does not matter
    // unless the row anchors it with ^ as the first one does.
    ASSERT_NE(process.Transition("modem CONNECTED now"), nullptr);
    EXPECT_EQ(process.GetStatus(Activation::Connect), Status::Complete);
    EXPECT_FALSE(process.ProcessComplete);

    // Same old and new state, successful and completed: no step stays active.
    ASSERT_NE(process.Transition("REG DONE"), nullptr);
    EXPECT_EQ(process.GetStatus(Activation::Register), Status::Complete);
    EXPECT_EQ(process.GetCurrentStep(), nullptr);
    EXPECT_TRUE(process.ProcessComplete);
    EXPECT_FALSE(process.ProcessFailed);
    // With no step active any more, a further line is an error rather than an unmatched line, so a
    // caller has to stop feeding lines once the process is complete.
    EXPECT_THROW(process.Transition("REG DONE"), Varnok::InvalidOperationException);
}

TEST(MultiStepProcessTest, UnsuccessfulTransitionFailsTheStepAndGoesOn) {
    Process process;
    process.StateMachine = Table();
    process.MakeActive(Activation::Check);
    // "ENC ERR" misses "^ENC OK" and falls through to the looser second row, whose success flag is
    // false.
    const auto* fired = process.Transition("ENC ERR");
    ASSERT_NE(fired, nullptr);
    EXPECT_EQ(fired->LogMessage, "encoder check failed");
    EXPECT_EQ(process.GetStatus(Activation::Check), Status::Failed);
    EXPECT_EQ(process.GetStatus(Activation::Connect), Status::Active);
    // A failed step marks the process as failed but does not stop it: Connect is already active,
    // and the process is not complete.
    EXPECT_TRUE(process.ProcessFailed);
    EXPECT_FALSE(process.ProcessComplete);

    // The second argument is written to the process flag, not just ignored when false: the failure
    // left by the encoder check is cleared here, while the Report step is still marked as failed.
    process.MakeFailed(Activation::Report, false);
    EXPECT_FALSE(process.ProcessFailed);
    EXPECT_EQ(process.GetStatus(Activation::Report), Status::Failed);
    // A move given as two steps bypasses the table, which has no row from Connect to Done. The old
    // step is completed and the new one activated.
    process.Transition(Activation::Connect, Activation::Done);
    EXPECT_EQ(process.GetStatus(Activation::Connect), Status::Complete);
    EXPECT_EQ(process.GetStatus(Activation::Done), Status::Active);
}

// Covers the two missing preconditions separately: an active step without a table, then a table
// without an active step.
TEST(MultiStepProcessTest, MisuseIsAnError) {
    Process process;
    process.MakeActive(Activation::Check);
    EXPECT_THROW(process.Transition("ENC OK"), Varnok::InvalidOperationException);
    Process idle;
    idle.StateMachine = Table();
    EXPECT_THROW(idle.Transition("ENC OK"), Varnok::InvalidOperationException);
}

TEST(MultiStepProcessTest, FreshProcessJson) {
    Process process;
    // A process with neither a table nor an active step must still serialize.
    ExpectGolden("domain/golden/FreshProcess.txt", process.Json());
}

TEST(MultiStepProcessTest, JsonShowsTheTableAndStatuses) {
    Process process;
    auto table = std::make_shared<Process::StateMachineDefn>();
    // The new state 9 is not a member of the enum, so the JSON shows it as a bare number, while
    // Check is written by name.
    table->Add(Activation::Check, "^OK$", static_cast<Activation>(9), false, true, "odd");
    process.StateMachine = table;
    process.MakeActive(Activation::Check);
    process.SetStatus(Activation::Done, Status::Skipped);
    process.ProcessSkipped = true;
    const auto json = process.ToJson();
    EXPECT_EQ(
        json["StateMachine"].dump(),
        R"([{"OldState":"Check","Condition":"^OK$","NewState":9,"Success":false,"Completed":true,"LogMessage":"odd"}])");
    // Steps are listed in value order, so index 0 is Check and index 4 is Done.
    EXPECT_EQ(json["Steps"][0]["Status"], "Active");
    EXPECT_EQ(json["Steps"][4]["Status"], "Skipped");
    EXPECT_EQ(json["ProcessSkipped"], true);
}

}  // namespace
