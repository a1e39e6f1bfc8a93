#pragma once

class KRProgressBar;

// Receives the refreshes of one progress bar: called synchronously, on the
// bar's thread, after each refresh decision that says yes. The bar does not
// own its listener and never deletes it.
class KRProgressBarRefreshListener {
public:
    virtual void onRefresh(KRProgressBar& bar) = 0;

protected:
    // Not deleted through this interface.
    ~KRProgressBarRefreshListener() = default;
};
