/*
 * Checks that an object inheriting two listener interfaces virtually holds a single KRListener, so
 * both conversions give the same address and the object can be deleted through that root.
 */
#include "framework/app/KRListener.h"

#include <gtest/gtest.h>

namespace {

class FirstListener : public virtual KRListener {
public:
    virtual int first() const { return 1; }
};

class SecondListener : public virtual KRListener {
public:
    virtual int second() const { return 2; }
};

// One object implementing two listener interfaces.
class BothListener : public FirstListener, public SecondListener {
public:
    explicit BothListener(bool& destroyed) : m_destroyed(destroyed) {}
    ~BothListener() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

}  // namespace

TEST(KRListenerTest, SeveralInterfacesShareOneRootAndDeleteThroughIt) {
    bool destroyed = false;
    BothListener* both = new BothListener(destroyed);
    KRListener& viaFirst = static_cast<FirstListener&>(*both);
    KRListener& viaSecond = static_cast<SecondListener&>(*both);
    EXPECT_EQ(&viaFirst, &viaSecond);
    EXPECT_EQ(both->first() + both->second(), 3);

    // The pointer is to the root base, so this reaches ~BothListener only because the root's
    // destructor is virtual; the flag lives outside the object and can still be read afterwards.
    delete &viaSecond;
    EXPECT_TRUE(destroyed);
}
