// Receivers get each message in list order, and may change the list while a message is sent.
#include "base/MessageSender.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Ping : MessSys::Message
{
    int value = 0;
};
struct Other : MessSys::Message
{
};

// Logs its name with the Ping's value, or with "?" for another message type. The entry is written
// before onReceive runs, so entries of a nested Send follow the one that caused them.
class Recorder : public MessSys::MessageReceiver
{
public:
    Recorder(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    bool Receive(const MessSys::Message* m) override
    {
        auto* ping = dynamic_cast<const Ping*>(m);
        log->push_back(name + (ping ? std::to_string(ping->value) : "?"));
        if (onReceive)
            onReceive();
        return ping != nullptr;
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> onReceive;
};

class MessageSenderTest : public testing::Test
{
protected:
    void Send(int value)
    {
        Ping ping;
        ping.value = value;
        sender.Send(&ping);
    }
    // The recorders keep a pointer to log, so it is declared before them and outlives them. The
    // sender comes last and is destroyed first, while its receivers still exist.
    std::vector<std::string> log;
    Recorder a{"a", &log}, b{"b", &log}, c{"c", &log};
    MessSys::MessageSender sender;
};

TEST_F(MessageSenderTest, SendsInListOrderAndTwiceToADuplicate)
{
    Send(0); // nobody listening
    sender.AddReceiver(&a);
    // A null receiver is accepted without effect: the log below shows only the other three
    // entries.
    sender.AddReceiver(nullptr);
    sender.AddReceiver(&b);
    sender.AddReceiver(&a);
    Send(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));

    log.clear();
    sender.RemoveReceiver(&a); // the first entry only
    sender.RemoveReceiver(&c); // absent: no change
    Send(2);
    // The list was a, b, a. Removing the first a leaves b, a, so the order of the remaining
    // entries is kept.
    EXPECT_EQ(log, (std::vector<std::string>{"b2", "a2"}));

    Other other;
    log.clear();
    sender.Send(&other);
    EXPECT_EQ(log, (std::vector<std::string>{"b?", "a?"}));
}

TEST_F(MessageSenderTest, ReceiversRemovedDuringASendAreNotCalledAgain)
{
    for (auto* r : {&a, &b, &c})
        sender.AddReceiver(r);
    // c stands later in the list and has not had its turn, so it must miss even the message being
    // sent. b removes itself during its own call, which leaves only a.
    a.onReceive = [&] { sender.RemoveReceiver(&c); };
    b.onReceive = [&] { sender.RemoveReceiver(&b); };
    Send(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(sender.GetReceiverCount(), 1u);

    log.clear();
    // a leaves the list during its call, and b behind it must still get the same message: closing
    // the gap at once could make the loop step over b.
    a.onReceive = [&] { sender.RemoveReceiver(&a); };
    b.onReceive = nullptr;
    sender.AddReceiver(&b);
    Send(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2"}));
    log.clear();
    Send(3);
    EXPECT_EQ(log, std::vector<std::string>{"b3"});
}

TEST_F(MessageSenderTest, ReceiversAddedDuringASendGetTheNextMessage)
{
    sender.AddReceiver(&a);
    sender.AddReceiver(&b);
    a.onReceive = [&] {
        a.onReceive = nullptr;
        for (int i = 0; i < 50; ++i) // enough to move the list
            sender.AddReceiver(&c);
    };
    Send(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    log.clear();
    Send(2);
    // a and b plus the 50 added entries for c make 52 calls.
    EXPECT_EQ(log.size(), 52u);
    EXPECT_EQ(log.back(), "c2");
}

TEST_F(MessageSenderTest, NestedSendSeesRemovalsAndTheListIsTidiedAfterwards)
{
    for (auto* r : {&a, &b, &c})
        sender.AddReceiver(r);
    a.onReceive = [&] {
        a.onReceive = nullptr;
        sender.RemoveReceiver(&b);
        Send(9);
    };
    Send(1);
    // a logs a1, removes b and sends 9, which reaches a and c. The outer send then goes on, passes
    // over b's place and ends with c1.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a9", "c9", "c1"}));
    EXPECT_EQ(sender.GetReceiverCount(), 2u);

    log.clear();
    // Removals outside a send must work as usual once the nested sends are over.
    sender.RemoveReceiver(&a);
    sender.RemoveReceiver(&c);
    Send(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(MessageSenderTest, AThrowingReceiverLeavesTheSenderUsable)
{
    sender.AddReceiver(&a);
    sender.AddReceiver(&b);
    // The exception leaves Send halfway through the list, with a removal already made. The next
    // Send must behave normally, and the count of 1 shows that the removal was carried out.
    a.onReceive = [&] {
        sender.RemoveReceiver(&b);
        throw std::runtime_error("receiver failed");
    };
    EXPECT_THROW(Send(1), std::runtime_error);
    a.onReceive = nullptr;
    log.clear();
    Send(2);
    EXPECT_EQ(log, std::vector<std::string>{"a2"});
    EXPECT_EQ(sender.GetReceiverCount(), 1u);
}

} // namespace
