// The open's state machine: what every command and completion does in every state, and
// how the generation tells the completions of an open given up from the current one.
#include "app/openflow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra
{
namespace
{

using State = OpenFlow::State;
using Input = OpenFlow::Input;
using Action = OpenFlow::Action;

struct TableCase {
    State state;
    Input input;
    bool current; // the completion carries the open's generation
    Action action;
    State next;
};

const TableCase kTable[] = {
    // Opening commands: a fresh start, or the open under way goes first.
    {State::Idle, Input::Open, true, Action::Start, State::Reading},
    {State::Cued, Input::Open, true, Action::Start, State::Reading},
    {State::Reading, Input::Open, true, Action::CancelAndStart, State::Reading},
    {State::Loading, Input::Open, true, Action::CancelAndStart, State::Reading},
    // Commands that end what is shown.
    {State::Idle, Input::Cancel, true, Action::Nothing, State::Idle},
    {State::Cued, Input::Cancel, true, Action::Nothing, State::Idle},
    {State::Reading, Input::Cancel, true, Action::Cancel, State::Idle},
    {State::Loading, Input::Cancel, true, Action::Cancel, State::Idle},
    // The reading step's answer.
    {State::Reading, Input::ReadDone, true, Action::Load, State::Loading},
    {State::Reading, Input::ReadDone, false, Action::Drop, State::Reading},
    {State::Loading, Input::ReadDone, true, Action::Drop, State::Loading},
    {State::Idle, Input::ReadDone, false, Action::Drop, State::Idle},
    {State::Cued, Input::ReadDone, false, Action::Drop, State::Cued},
    // The player's answer.
    {State::Loading, Input::LoadDone, true, Action::Finish, State::Cued},
    {State::Loading, Input::LoadDone, false, Action::Drop, State::Loading},
    {State::Reading, Input::LoadDone, false, Action::Drop, State::Reading},
    {State::Idle, Input::LoadDone, false, Action::Drop, State::Idle},
    {State::Cued, Input::LoadDone, true, Action::Drop, State::Cued},
    // Commands that wait their turn.
    {State::Idle, Input::Hold, true, Action::RunNow, State::Idle},
    {State::Cued, Input::Hold, true, Action::RunNow, State::Cued},
    {State::Reading, Input::Hold, true, Action::Hold, State::Reading},
    {State::Loading, Input::Hold, true, Action::Hold, State::Loading},
};

TEST(OpenFlowTable, EveryStateAndInput)
{
    for (const TableCase& c : kTable) {
        const OpenFlow::Step step = OpenFlow::Next(c.state, c.input, c.current);
        EXPECT_EQ(step, (OpenFlow::Step{c.action, c.next}))
            << "state " << int(c.state) << " input " << int(c.input) << " current " << c.current;
    }
}

// The generations as the window sees them: a second open while the first reads, the first
// read's late answer, then the second's answers.
TEST(OpenFlow, CompletionsOfAnOpenGivenUpAreDropped)
{
    OpenFlow flow;
    EXPECT_EQ(flow.Open().action, Action::Start);
    const std::uint64_t first = flow.generation();
    EXPECT_EQ(flow.Open().action, Action::CancelAndStart);
    const std::uint64_t second = flow.generation();
    ASSERT_NE(first, second);
    EXPECT_EQ(flow.ReadDone(first).action, Action::Drop);
    EXPECT_EQ(flow.state(), State::Reading);
    EXPECT_EQ(flow.ReadDone(second).action, Action::Load);
    flow.SetTicket(7);
    EXPECT_EQ(flow.LoadDone(6).action, Action::Drop);
    EXPECT_EQ(flow.LoadDone(0).action, Action::Drop);
    EXPECT_EQ(flow.LoadDone(7).action, Action::Finish);
    EXPECT_EQ(flow.state(), State::Cued);
    EXPECT_FALSE(flow.Busy());
}

TEST(OpenFlow, ACancelMovesTheGenerationOnSoNoLateAnswerIsTaken)
{
    OpenFlow flow;
    flow.Open();
    const std::uint64_t cancelled = flow.generation();
    ASSERT_EQ(flow.ReadDone(cancelled).action, Action::Load);
    flow.SetTicket(3);
    EXPECT_EQ(flow.Cancel().action, Action::Cancel);
    EXPECT_EQ(flow.state(), State::Idle);
    EXPECT_NE(flow.generation(), cancelled);
    EXPECT_EQ(flow.ReadDone(cancelled).action, Action::Drop);
    EXPECT_EQ(flow.LoadDone(3).action, Action::Drop);
    EXPECT_EQ(flow.state(), State::Idle);
}

TEST(OpenFlow, HeldCommandsComeBackInOrderOnceTheOpenIsOver)
{
    OpenFlow flow;
    std::vector<std::string> ran;
    EXPECT_TRUE(flow.RunOrHold([&] { ran.push_back("idle"); }));
    flow.Open();
    EXPECT_FALSE(flow.RunOrHold([&] { ran.push_back("key"); }));
    EXPECT_FALSE(flow.RunOrHold([&] { ran.push_back("close"); }));
    EXPECT_TRUE(flow.TakeHeld().empty()) << "nothing is handed back during the open";
    flow.End(false);
    for (auto& work : flow.TakeHeld())
        work();
    EXPECT_EQ(ran, (std::vector<std::string>{"key", "close"}));
    EXPECT_FALSE(flow.HasHeld());
}

} // namespace
} // namespace tovra
