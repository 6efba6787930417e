/*
 * Checks the queue of messages waiting to be sent and the pause between connection attempts. The
 * queue holds one message per topic, in order of first arrival, until Take removes it; the pause
 * doubles with each Failed call up to a limit and starts over after Connected.
 */
#include "trelmo/mqtt/latest_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trelmo/mqtt/reconnect_delay.h"

namespace trelmo {
namespace {

std::vector<std::string> Texts(const std::vector<Message>& messages) {
    std::vector<std::string> texts;
    for (const Message& m : messages)
        texts.push_back(m.topic + "=" + m.payload);
    return texts;
}

TEST(LatestValues, KeepsOnlyTheLatestPayloadOfATopicInItsFirstPlace) {
    LatestValues waiting;
    waiting.Put("a", "1");
    waiting.Put("b", "1");
    waiting.Put("a", "2");
    // An empty payload is a message like the others and comes out as "c=".
    waiting.Put("c", "");
    EXPECT_EQ(waiting.Size(), 3u);
    // The second "a" replaced the payload but kept the place, so it still leaves before "b".
    EXPECT_EQ(Texts(waiting.Take(2)), (std::vector<std::string>{"a=2", "b=1"}));
    // Taken ones are gone: a new value of "a" queues behind "c".
    waiting.Put("a", "3");
    EXPECT_EQ(Texts(waiting.Take(10)), (std::vector<std::string>{"c=", "a=3"}));
    EXPECT_TRUE(waiting.Empty());
}

TEST(LatestValues, AnOutageOfAnyLengthCostsOneEntryPerTopic) {
    LatestValues waiting;
    for (int round = 0; round < 1000; ++round)
        for (int tag = 0; tag < 50; ++tag)
            waiting.Put("t/" + std::to_string(tag), std::to_string(round));
    // 50000 puts on 50 topics leave 50 entries.
    EXPECT_EQ(waiting.Size(), 50u);
    const std::vector<Message> all = waiting.Take(100);
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all.front().topic, "t/0");
    EXPECT_EQ(all.back().payload, "999");
}

TEST(ReconnectDelay, DoublesFromTheShortestToTheLongestAndStartsOverOnceConnected) {
    using std::chrono::seconds;
    ReconnectDelay delay(seconds(1), seconds(60));
    std::vector<long> waits;
    for (int i = 0; i < 8; ++i)
        waits.push_back(std::chrono::duration_cast<seconds>(delay.Failed()).count());
    // After 32 the doubling would give 64, which the limit cuts to 60.
    EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60}));
    delay.Connected();
    EXPECT_EQ(delay.Failed(), seconds(1));
}

}  // namespace
}  // namespace trelmo
