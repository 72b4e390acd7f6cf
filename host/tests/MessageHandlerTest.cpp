#include "hostclient/HUXMessageHandler.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/tests/TestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TestSupport;

namespace {

class MessageHandlerTest : public ::testing::Test
{
protected:
    IMessageHandler* RootOf(IMessageHandler* handler)
    {
        IMessageHandler* root = nullptr;
        handler->GetRootHandler(&root);
        if (root)
            root->Release();
        return root;
    }

    std::vector<std::string> log;
};

TEST_F(MessageHandlerTest, EveryHandlerOfATreeNamesTheSameRoot)
{
    LogNodeRef* top = new LogNodeRef("top", log);
    LogNodeRef* child = new LogNodeRef("child", log);
    LogNodeRef* grandchild = new LogNodeRef("grandchild", log);
    EXPECT_EQ(RootOf(top), top);
    top->AddChildHandler(child);
    child->AddChildHandler(grandchild);
    EXPECT_EQ(RootOf(child), top);
    EXPECT_EQ(RootOf(grandchild), top);
    // A direct child holds no reference on its root, a deeper one holds one.
    EXPECT_FALSE(child->HoldsRootReference());
    EXPECT_TRUE(grandchild->HoldsRootReference());
    EXPECT_EQ(top->Refs(), 2);
    top->GetRootHandler(nullptr); // accepted and ignored

    EXPECT_EQ(child->RemoveChildHandler(nullptr), S_FALSE);
    EXPECT_EQ(top->RemoveChildHandler(grandchild), E_FAIL); // not its child; told it has no parent anyway
    EXPECT_EQ(RootOf(grandchild), grandchild);
    EXPECT_EQ(top->Refs(), 1);

    // Destroying a parent tells every child it has no parent before releasing it.
    child->AddRef();
    log.clear();
    top->Release();
    EXPECT_EQ(log, (std::vector<std::string>{"~top", "child.noparent"}));
    EXPECT_EQ(RootOf(child), child);
    child->Release();
    child->Release();
    grandchild->Release();
}

TEST_F(MessageHandlerTest, ResetCutsAHandlerOutOfItsTree)
{
    LogNodeRef* top = new LogNodeRef("top", log);
    LogNodeRef* middle = new LogNodeRef("middle", log);
    LogNodeRef* leaf = new LogNodeRef("leaf", log);
    top->AddChildHandler(middle);
    middle->AddChildHandler(leaf);
    leaf->Release(); // the tree holds it; middle keeps the creator's reference
    log.clear();
    middle->Reset();
    EXPECT_EQ(log, (std::vector<std::string>{"middle.noparent", "leaf.noparent", "~leaf"}));
    EXPECT_EQ(top->GetChildCount(), 0u);
    EXPECT_EQ(middle->GetChildCount(), 0u);
    EXPECT_EQ(middle->GetParent(), nullptr);
    middle->Release();
    top->Release();
}

TEST_F(MessageHandlerTest, SenderDeliversToEveryHandlerOnceAlsoWhenOneLeavesDuringDelivery)
{
    LogNodeRef* top = new LogNodeRef("top", log);
    LogNodeRef* a = new LogNodeRef("a", log);
    LogNodeRef* b = new LogNodeRef("b", log);
    LogNodeRef* c = new LogNodeRef("c", log);
    for (LogNodeRef* n : {a, b, c}) {
        top->AddChildHandler(n);
        n->Release(); // the tree holds them
    }
    IMessage* message = TestMessage::Create(0x00010001, 0);

    log.clear();
    EXPECT_EQ(a->Send(nullptr, message), 0); // nobody claims it; a null target is the root
    EXPECT_EQ(log, (std::vector<std::string>{"top", "a", "b", "c"}));

    // a leaves the tree while it takes the message (and its last reference goes with it):
    // b and c are still offered the message once each.
    a->onMessage = [&] { top->RemoveChildHandler(a); };
    log.clear();
    top->Send(top, message);
    EXPECT_EQ(log, (std::vector<std::string>{"top", "a", "a.noparent", "b", "c", "~a"}));

    // b removes c before c's turn: c is no longer in the tree and is not offered it.
    c->AddRef();
    b->onMessage = [&] { top->RemoveChildHandler(c); };
    log.clear();
    top->Send(top, message);
    EXPECT_EQ(log, (std::vector<std::string>{"top", "b", "c.noparent"}));
    c->Release();

    // The first child that claims a message ends the walk.
    b->onMessage = nullptr;
    LogNodeRef* d = new LogNodeRef("d", log);
    top->AddChildHandler(d);
    d->Release();
    b->claims = true;
    log.clear();
    EXPECT_EQ(top->Send(top, message), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"top", "b"}));

    message->Release();
    top->Release();
}

TEST_F(MessageHandlerTest, MessageWithFlag8SkipsOnlyTheSendersOwnHandler)
{
    LogNodeRef* top = new LogNodeRef("top", log);
    LogNodeRef* a = new LogNodeRef("a", log);
    LogNodeRef* b = new LogNodeRef("b", log);
    top->AddChildHandler(a);
    top->AddChildHandler(b);
    IMessage* message = TestMessage::Create(0x00010002, kMessageNotToSender);
    log.clear();
    VARIANT_BOOL stampedDuring = VARIANT_FALSE;
    b->onMessage = [&] { message->IsSender(a->SenderIdentity(), &stampedDuring); };
    a->Send(nullptr, message);
    EXPECT_EQ(log, (std::vector<std::string>{"top", "b"}));
    EXPECT_EQ(stampedDuring, VARIANT_TRUE);
    // The stamp lasts only for the dispatch.
    VARIANT_BOOL stampedAfter = VARIANT_TRUE;
    message->IsSender(a->SenderIdentity(), &stampedAfter);
    EXPECT_EQ(stampedAfter, VARIANT_FALSE);
    EXPECT_EQ(a->FilterMessage(message, 0, 0), S_OK);

    // A disabled sender refuses and leaves the message untouched.
    log.clear();
    a->SetEnabled(false);
    EXPECT_EQ(a->Send(top, message), E_FAIL);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(static_cast<TestMessage*>(message)->Sender(), nullptr);

    a->Release();
    b->Release();
    message->Release();
    top->Release();
}

TEST_F(MessageHandlerTest, SendMessageByIdMakesTheMessageFromTheKey)
{
    struct Key : HUXMessageKey
    {
        std::uint32_t payload;
    } key;
    key.id = 0x00030004;
    key.flags = 0x10;
    key.payload = 77;

    struct Catcher : LogNode
    {
        using LogNode::LogNode;
        HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override
        {
            message->GetMessageId(&id);
            message->GetFlags(&flags);
            void* data = nullptr;
            message->GetData(&data);
            payload = data ? *static_cast<std::uint32_t*>(data) : 0;
            return 1;
        }
        unsigned long id = 0, flags = 0;
        std::uint32_t payload = 0;
    };
    auto* target = new RefCounted<Catcher>("target", log);
    HUXMessageSender sender;
    EXPECT_EQ(SendMessageById(sender, target, key, 0x100), 1);
    EXPECT_EQ(target->id, 0x00030004u);
    EXPECT_EQ(target->flags, 0x110u);
    EXPECT_EQ(target->payload, 77u);
    target->Release();
}

} // namespace
