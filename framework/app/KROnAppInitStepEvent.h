#pragma once

#include "framework/app/KREvent.h"
#include "framework/app/KRFourCharCode.h"

// A four-character code naming one step of the framework's initialisation;
// plug-ins receive the same codes as messages.
typedef std::uint32_t _KRAppInitStep;

// Framework start (the managers are created).
constexpr _KRAppInitStep kKRAppInitStepFmkStart = krFourCharCode("BStn");
// The framework's own parameters and commands are built.
constexpr _KRAppInitStep kKRAppInitStepBuildParamsAndCommands = krFourCharCode("BCPs");
// The top-window classes are built (and the components that draw fixed
// decorations compute their pixel sizes).
constexpr _KRAppInitStep kKRAppInitStepBuildTopWindowClasses = krFourCharCode("BTWC");

// When a registered function runs relative to its step's own work.
enum _KRAppInitStep_When : int {
    kKRAppInitBeforeStep = 0,
    kKRAppInitAfterStep = 1,
};

// The event handed to the application's onAppInitStep: which step the
// initialisation has reached (0 for a default event).
class KROnAppInitStepEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    KROnAppInitStepEvent() = default;
    explicit KROnAppInitStepEvent(_KRAppInitStep step) : m_step(step) {}
    KROnAppInitStepEvent(const KROnAppInitStepEvent&) = default;
    KROnAppInitStepEvent& operator=(const KROnAppInitStepEvent&) = default;
    ~KROnAppInitStepEvent() override = default;

    _KRAppInitStep getStep() const { return m_step; }
    void setStep(_KRAppInitStep step) { m_step = step; }

private:
    _KRAppInitStep m_step = 0;
};
