#pragma once

class KRParam;

// An event source that stands for one parameter: a control bound to a
// parameter. Commands that change "the parameter of the event" take it from
// the source when the source is one of these, so that a control bound to a
// parameter outside the main pool changes its own parameter and not one of
// the same id in the pool.
class KRBoundParamSource {
public:
    // The bound parameter; null when unbound.
    virtual KRParam* getBoundParam() const = 0;
    // The unique id of the object owning the bound parameter, or
    // KRSetParamValueURI::kNoObject for the main pool: undo and redo find
    // the parameter again through it.
    virtual unsigned getBoundParamObjectId() const = 0;

protected:
    ~KRBoundParamSource() = default;
};
