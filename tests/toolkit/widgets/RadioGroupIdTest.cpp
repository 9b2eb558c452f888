// Radio-group ids come from one counter for the whole process, so this runs
// in a process of its own: the first group made must see the first id.
#include "WidgetTestSupport.h"

#include <ButtonGroup.h>

#include <set>
#include <thread>
#include <vector>

using namespace widgettest;

TEST (RadioGroupIds, StartAt39680AndAreNeverShared)
{
    TestProcessor processor;

    // A parameter ID the tree lacks takes no id.
    qw::ButtonGroup missing (processor.parameters, "nothing", "Nothing");

    qw::ButtonGroup first (processor.parameters, "mode", "Mode");
    qw::ButtonGroup second (processor.parameters, "latch", "Latch");

    // A group without choices still takes one.
    qw::ButtonGroup empty (processor.parameters, "amount", "Amount");

    EXPECT_EQ (first.getButton (0)->getRadioGroupId(), 39680);
    EXPECT_EQ (second.getButton (0)->getRadioGroupId(), 39681);
    EXPECT_EQ (qw::ButtonGroup::nextRadioGroupId(), 39683);

    // Editors on several threads never draw the same id.
    std::vector<std::vector<int>> drawn (4);
    std::vector<std::thread> threads;

    for (auto& ids : drawn)
        threads.emplace_back ([&ids] { for (int i = 0; i < 1000; ++i) ids.push_back (qw::ButtonGroup::nextRadioGroupId()); });

    for (auto& t : threads)
        t.join();

    std::set<int> all;

    for (const auto& ids : drawn)
        all.insert (ids.begin(), ids.end());

    EXPECT_EQ (all.size(), 4000u);
    EXPECT_EQ (*all.begin(), 39684);
    EXPECT_EQ (*all.rbegin(), 39684 + 3999);
}
