#pragma once

#include "framework/app/KREvent.h"
#include "framework/app/KRModifierFlags.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec3f.h"

class KRParam;

// The event a command runs with: named, typed arguments (parameters whose id
// is the argument's name) and the command's returned value, plus who issued
// it and what the issuer asks for (a replay line, a repeat-last record).
//
// The event holds one reference on each argument and on the returned value.
// Copies share them: an argument changed through a copy changes in the
// original too.
//
// Name lookups compare ids by exact bytes, walk the arguments in order, step
// over empty entries and take the first match; the typed getters look at
// that first match only, even when it has another type.
class KRExecuteCommandEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    // Who issued the command.
    enum SourceType : int {
        kSourceUnknown = -1,
        kSourceWidget = 0,
        kSourceMenu = 1,
        kSourceHotKey = 2,
        kSourceScript = 3,
    };

    // The id of the argument that carries keyboard modifiers.
    static const char* const s_modifiersArgName;

    // No source, source type -1, no arguments, no returned value, all flags
    // false, no extra text.
    KRExecuteCommandEvent();
    // The same stamp and source (not consumed), source type, flags and extra
    // text; the same argument and returned-value objects (one more reference
    // each).
    KRExecuteCommandEvent(const KRExecuteCommandEvent& other);
    KRExecuteCommandEvent& operator=(const KRExecuteCommandEvent& other);
    // Releases the returned value and every argument.
    ~KRExecuteCommandEvent() override;

    // Back to the defaults, releasing the arguments and the returned value;
    // the stamp and the consumed flag stay.
    void clear();
    // The desktop program derives the source type from the source; nothing
    // here.
    void setSourceTypeFromSource() {}

    int getSourceType() const { return m_sourceType; }
    void setSourceType(int type) { m_sourceType = type; }
    bool getWriteReplayLine() const { return m_writeReplayLine; }
    void setWriteReplayLine(bool on) { m_writeReplayLine = on; }
    bool getRememberAsRepeatLast() const { return m_rememberAsRepeatLast; }
    void setRememberAsRepeatLast(bool on) { m_rememberAsRepeatLast = on; }
    bool getReplayLineWritten() const { return m_replayLineWritten; }
    void setReplayLineWritten(bool on) { m_replayLineWritten = on; }
    const KRStringW& getExtraText() const { return m_extraText; }
    void setExtraText(const KRStringW& text) { m_extraText = text; }

    // ---- Arguments --------------------------------------------------------

    // Appends p (null appends an empty entry) and takes a reference; true.
    // Names are not checked for duplicates.
    bool addArgument(KRParam* p);
    long long getArgCount() const { return m_args.size(); }
    const KRArray<KRCountedPtr<KRParam>>& getArgs() const { return m_args; }
    // The entry at index; null out of range.
    KRParam* getArg(int index) const;
    // The first argument with that id; null when none.
    KRParam* getArg(const KRStringC& name) const;
    // The index of that first argument; -1 when none.
    int findArgIndex(const KRStringC& name) const;

    // Typed getters; each gives the default (or 0, null, (0, 0, 0)) when the
    // argument is missing or cannot give the type.
    // The value of an integer parameter only.
    int getArgAsInt(const KRStringC& name, int def) const;
    int getArgAsInt(int index) const;
    // Any argument's getValueAsFloat / getValueAsBool.
    float getArgAsFloat(const KRStringC& name, float def) const;
    bool getArgAsBool(const KRStringC& name, bool def) const;
    // Any argument's getValueAsStringC.
    KRStringC getArgAsStringC(const KRStringC& name, KRStringC def) const;
    // A wide-string parameter's value; otherwise getValueAsStringC decoded
    // from UTF-8.
    KRStringW getArgAsStringW(const KRStringC& name, KRStringW def) const;
    // The value of a vector parameter only.
    KRVec3f getArgAsVec3f(const KRStringC& name) const;
    KRVec3f getArgAsVec3f(int index) const;
    // The pointer of a pointer parameter only.
    void* getArgAsPointer(const KRStringC& name) const;

    // Typed setters. When the first argument of that name has the type, its
    // value is set (its value-changed event fires) and the result is false.
    // Otherwise, without add, nothing changes (false); with add, an argument
    // of another type is removed and a new one of the type is appended: true.
    // True exactly when an argument was appended.
    bool setArgAsBool(const KRStringC& name, bool value, bool add);
    bool setArgAsInt(const KRStringC& name, int value, bool add);
    bool setArgAsFloat(const KRStringC& name, float value, bool add);
    bool setArgAsVec3f(const KRStringC& name, const KRVec3f& value, bool add);
    bool setArgAsStringC(const KRStringC& name, const KRStringC& value, bool add);
    bool setArgAsStringW(const KRStringC& name, const KRStringW& value, bool add);

    // Appends a byte-string argument "cmd-modifiers" holding "S", "C", "A"
    // (in that order) for Shift, Control and Alt; true. Without any of the
    // three bits nothing is added: false. An earlier such argument is not
    // looked for.
    bool addModifiersArg(KRModifierFlags flags);
    // From the first byte-string argument "cmd-modifiers": ORs into flags
    // Shift for an "S", Control for a "C", Alt for an "A" anywhere in its
    // text; true. False, flags unchanged, when there is none.
    bool getModifiersArg(KRModifierFlags& flags) const;

    // ---- Returned value ---------------------------------------------------

    // Takes a reference on p (when not null) before releasing the previous.
    void setReturnedValue(KRParam* p);
    // A new boolean parameter (empty id) holding v becomes the returned value.
    void setReturnedValue(bool v);
    KRParam* getReturnedValue() const { return m_returnedValue.get(); }
    // True without a returned value or when it gives no boolean; otherwise
    // its boolean value.
    bool getReturnedValueAsBool() const;

private:
    int m_sourceType = kSourceUnknown;
    KRArray<KRCountedPtr<KRParam>> m_args;
    KRCountedPtr<KRParam> m_returnedValue;
    bool m_writeReplayLine = false;
    bool m_rememberAsRepeatLast = false;
    bool m_replayLineWritten = false;
    KRStringW m_extraText;
};

// Appends the text form of the event's arguments to out, each item preceded
// by ", ": "name=value" for a named argument, the value alone otherwise.
// Integers and booleans are written with "%d", floats with "%.7f" (C
// locale); byte-string, wide-string and enumeration arguments as quoted
// literals (KRScriptTextServer::appendQuoted), so that every text reads back
// unchanged; empty entries and other types as ''. out is never cleared.
void getParamsString(KRStringC& out, KRExecuteCommandEvent& event);
