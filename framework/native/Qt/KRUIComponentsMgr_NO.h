#pragma once

class KRUIComponentsMgr;

// The components manager's native peer: the questions about the whole screen
// and the hooks of the tree-modification bracket, which do nothing on this
// platform.
class KRUIComponentsMgr_NO {
public:
    explicit KRUIComponentsMgr_NO(KRUIComponentsMgr* mgr) : m_mgr(mgr) {}
    virtual ~KRUIComponentsMgr_NO() = default;
    KRUIComponentsMgr_NO(const KRUIComponentsMgr_NO&) = delete;
    KRUIComponentsMgr_NO& operator=(const KRUIComponentsMgr_NO&) = delete;

    // Called when the manager opens and closes one bracket level.
    virtual void onStartComponentTreeModif() {}
    virtual void onEndComponentTreeModif() {}

    KRUIComponentsMgr* getMgr() const { return m_mgr; }

private:
    KRUIComponentsMgr* m_mgr;
};
