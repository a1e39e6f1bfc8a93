#pragma once

class KRBackInEventLoopEvent;

// Told by the desktop application each time a unit of user-interface work
// has ended (the outermost KRAutoBackInEventLoop of a level), so that it can
// do the work it deferred. Not owned by the application.
class KRBackInEventLoopListener {
public:
    virtual ~KRBackInEventLoopListener() = default;
    virtual void onBackInEventLoop(KRBackInEventLoopEvent&) {}
};
