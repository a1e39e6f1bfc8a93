/*
 * Carries a command's arguments, flags and result between its issuer and its execution, and turns
 * the arguments into text. Access by name goes through findArgIndex, except in getModifiersArg,
 * which walks the list itself so that it can pass over entries of another type. The typed setters
 * share setTypedArg, which changes the parameter it finds or appends a new one. getParamsString
 * writes the list in its current order, so a replaced argument also moves to the end of the text.
 */
#include "framework/app/KRExecuteCommandEvent.h"

#include "framework/app/KRScriptTextServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRPointerParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

KR_TYPED_DEFINE(KRExecuteCommandEvent, KREvent);

const char* const KRExecuteCommandEvent::s_modifiersArgName = "cmd-modifiers";

namespace {

// Finds the first argument named `name`. When it is a P, sets its value and
// answers false; otherwise, with add, replaces it (or, when there is none,
// adds one) by a new P appended at the end: true.
template <typename P, typename V, typename SetFn>
bool setTypedArg(KRExecuteCommandEvent& event, KRArray<KRCountedPtr<KRParam>>& args, const KRStringC& name,
                 const V& value, bool add, SetFn set) {
    const int index = event.findArgIndex(name);
    if (index >= 0) {
        // Changing the parameter in place keeps its index, and copies of the event that share the
        // object see the new value.
        if (P* typed = dynamic_cast<P*>(args[index].get())) {
            set(*typed, value);
            return false;
        }
        if (!add) {
            return false;
        }
        // Only this event's reference is dropped, so a copy of the event keeps the old parameter.
        // Later entries move down by one: replacing a in [a, b, c] gives [b, c, a], and indexes
        // taken earlier no longer fit.
        args.erase(args.begin() + index);
    } else if (!add) {
        return false;
    }
    // The local counted pointer keeps the new parameter alive until addArgument has taken its own
    // reference. The value is set before the append, so the argument is never in the list without
    // it.
    KRCountedPtr<P> created(new P(name));
    set(*created, value);
    event.addArgument(created.get());
    return true;
}

// An enumeration counts as text here, so it is written by its string form and not as a number.
bool isTextArgument(const KRParam* p) {
    return dynamic_cast<const KRStringParam*>(p) != nullptr || dynamic_cast<const KRStringCParam*>(p) != nullptr ||
           dynamic_cast<const KREnumParam*>(p) != nullptr;
}

void appendValueText(KRStringC& out, const KRParam* p) {
    if (p == nullptr) {
        out += "''";
    } else if (isTextArgument(p)) {
        KRStringC text;
        // A failed conversion is written as an empty quoted text, whatever it may have left in the
        // buffer.
        if (!p->getValueAsStringC(text)) {
            text.clear();
        }
        KRScriptTextServer::appendQuoted(out, text);
    } else if (const KRIntParam* i = dynamic_cast<const KRIntParam*>(p)) {
        out.appendPrintf("%d", i->getValue());
    } else if (const KRFloatParam* f = dynamic_cast<const KRFloatParam*>(p)) {
        // Seven decimals are written every time: 0.5 becomes 0.5000000.
        out.appendPrintf("%.7f", static_cast<double>(f->getValue()));
    } else if (const KRBoolParam* b = dynamic_cast<const KRBoolParam*>(p)) {
        out.appendPrintf("%d", b->getValue() ? 1 : 0);
    } else {
        // A type without a text form still leaves an empty literal, so that the item keeps its
        // place and a "name=" written before it is followed by a value.
        out += "''";
    }
}

}  // namespace

// The four are defaulted here, where KRParam's header is included; the class header only declares
// it. The members do the copying, and KREvent's own copy operations reset the consumed flag.
KRExecuteCommandEvent::KRExecuteCommandEvent() = default;
KRExecuteCommandEvent::KRExecuteCommandEvent(const KRExecuteCommandEvent& other) = default;
KRExecuteCommandEvent& KRExecuteCommandEvent::operator=(const KRExecuteCommandEvent& other) = default;
KRExecuteCommandEvent::~KRExecuteCommandEvent() = default;

// A reused event asks for neither a replay line nor a repeat record until its issuer sets those
// flags again. Arguments that a copy also holds live on.
void KRExecuteCommandEvent::clear() {
    setSource(nullptr);
    m_writeReplayLine = false;
    m_rememberAsRepeatLast = false;
    m_replayLineWritten = false;
    m_sourceType = kSourceUnknown;
    m_extraText.clear();
    m_args.clear();
    m_returnedValue = nullptr;
}

bool KRExecuteCommandEvent::addArgument(KRParam* p) {
    // Wrapping the raw pointer is what takes the reference, so a caller may pass a parameter
    // straight from new, as addModifiersArg does.
    m_args.push_back(KRCountedPtr<KRParam>(p));
    return true;
}

KRParam* KRExecuteCommandEvent::getArg(int index) const {
    if (index < 0 || index >= m_args.size()) {
        return nullptr;
    }
    return m_args[index].get();
}

// A missing name gives index -1, which the range check of the other overload turns into null.
KRParam* KRExecuteCommandEvent::getArg(const KRStringC& name) const { return getArg(findArgIndex(name)); }

int KRExecuteCommandEvent::findArgIndex(const KRStringC& name) const {
    for (long long i = 0; i < m_args.size(); ++i) {
        const KRParam* p = m_args[i].get();
        if (p != nullptr && p->getId() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int KRExecuteCommandEvent::getArgAsInt(const KRStringC& name, int def) const {
    // A cast of null gives null, so a missing argument and one of another type both end in the
    // default. A float argument of 2.7 gives the default too, not 2.
    const KRIntParam* p = dynamic_cast<const KRIntParam*>(getArg(name));
    return p != nullptr ? p->getValue() : def;
}

int KRExecuteCommandEvent::getArgAsInt(int index) const {
    const KRIntParam* p = dynamic_cast<const KRIntParam*>(getArg(index));
    return p != nullptr ? p->getValue() : 0;
}

float KRExecuteCommandEvent::getArgAsFloat(const KRStringC& name, float def) const {
    // The conversion's result is not tested: the default survives because value starts with it,
    // which requires a failing getValueAsFloat to leave value alone. getArgAsBool relies on the
    // same rule.
    float value = def;
    if (const KRParam* p = getArg(name)) {
        p->getValueAsFloat(value);
    }
    return value;
}

bool KRExecuteCommandEvent::getArgAsBool(const KRStringC& name, bool def) const {
    bool value = def;
    if (const KRParam* p = getArg(name)) {
        p->getValueAsBool(value);
    }
    return value;
}

KRStringC KRExecuteCommandEvent::getArgAsStringC(const KRStringC& name, KRStringC def) const {
    const KRParam* p = getArg(name);
    // A separate buffer keeps def intact when the conversion fails after writing something.
    KRStringC value;
    if (p != nullptr && p->getValueAsStringC(value)) {
        return value;
    }
    return def;
}

KRStringW KRExecuteCommandEvent::getArgAsStringW(const KRStringC& name, KRStringW def) const {
    const KRParam* p = getArg(name);
    if (p == nullptr) {
        return def;
    }
    // Tried first so that wide text is returned as it is, without a detour through a byte string.
    if (const KRStringParam* wide = dynamic_cast<const KRStringParam*>(p)) {
        return wide->getValue();
    }
    KRStringC value;
    if (p->getValueAsStringC(value)) {
        return KRStringServer::fromNonUnicode(value);
    }
    return def;
}

// A zero vector may be a real value or a missing argument; a caller that must tell them apart has
// to look at getArg.
KRVec3f KRExecuteCommandEvent::getArgAsVec3f(const KRStringC& name) const {
    const KRVec3fParam* p = dynamic_cast<const KRVec3fParam*>(getArg(name));
    return p != nullptr ? p->getValue() : KRVec3f(0.0f, 0.0f, 0.0f);
}

KRVec3f KRExecuteCommandEvent::getArgAsVec3f(int index) const {
    const KRVec3fParam* p = dynamic_cast<const KRVec3fParam*>(getArg(index));
    return p != nullptr ? p->getValue() : KRVec3f(0.0f, 0.0f, 0.0f);
}

void* KRExecuteCommandEvent::getArgAsPointer(const KRStringC& name) const {
    const KRPointerParam* p = dynamic_cast<const KRPointerParam*>(getArg(name));
    return p != nullptr ? p->getValue() : nullptr;
}

// The six setters differ only in the parameter class and the small function that stores the value.
// That function is needed because KRStringCParam's setValue is called with the value alone and the
// others with a second argument.
bool KRExecuteCommandEvent::setArgAsBool(const KRStringC& name, bool value, bool add) {
    return setTypedArg<KRBoolParam>(*this, m_args, name, value, add,
                                    [](KRBoolParam& p, bool v) { p.setValue(v, nullptr); });
}

bool KRExecuteCommandEvent::setArgAsInt(const KRStringC& name, int value, bool add) {
    return setTypedArg<KRIntParam>(*this, m_args, name, value, add,
                                   [](KRIntParam& p, int v) { p.setValue(v, nullptr); });
}

bool KRExecuteCommandEvent::setArgAsFloat(const KRStringC& name, float value, bool add) {
    return setTypedArg<KRFloatParam>(*this, m_args, name, value, add,
                                     [](KRFloatParam& p, float v) { p.setValue(v, nullptr); });
}

bool KRExecuteCommandEvent::setArgAsVec3f(const KRStringC& name, const KRVec3f& value, bool add) {
    return setTypedArg<KRVec3fParam>(*this, m_args, name, value, add,
                                     [](KRVec3fParam& p, const KRVec3f& v) { p.setValue(v, nullptr); });
}

bool KRExecuteCommandEvent::setArgAsStringC(const KRStringC& name, const KRStringC& value, bool add) {
    return setTypedArg<KRStringCParam>(*this, m_args, name, value, add,
                                       [](KRStringCParam& p, const KRStringC& v) { p.setValue(v); });
}

bool KRExecuteCommandEvent::setArgAsStringW(const KRStringC& name, const KRStringW& value, bool add) {
    return setTypedArg<KRStringParam>(*this, m_args, name, value, add,
                                      [](KRStringParam& p, const KRStringW& v) { p.setValue(v, nullptr); });
}

bool KRExecuteCommandEvent::addModifiersArg(KRModifierFlags flags) {
    KRStringC text;
    if ((flags & kKRModifierShift) != 0) {
        text += 'S';
    }
    if ((flags & kKRModifierControl) != 0) {
        text += 'C';
    }
    if ((flags & kKRModifierAlt) != 0) {
        text += 'A';
    }
    // Shift with Alt gives "SA"; with none of the three keys the event gets no argument at all,
    // not an empty one.
    if (text.empty()) {
        return false;
    }
    return addArgument(new KRStringCParam(s_modifiersArgName, text));
}

bool KRExecuteCommandEvent::getModifiersArg(KRModifierFlags& flags) const {
    for (const KRCountedPtr<KRParam>& arg : m_args) {
        const KRStringCParam* p = dynamic_cast<const KRStringCParam*>(arg.get());
        // An entry of another type under this id does not end the search, unlike in the getters by
        // name. Empty entries fail the cast and are passed over as well.
        if (p == nullptr || p->getId() != s_modifiersArgName) {
            continue;
        }
        const KRStringC& text = p->getValue();
        // Bits are only added: "SA" read into flags that already hold Control gives all three. A
        // caller that wants just the recorded keys must start from zero.
        if (text.find('S') != KRStringC::npos) {
            flags |= kKRModifierShift;
        }
        if (text.find('C') != KRStringC::npos) {
            flags |= kKRModifierControl;
        }
        if (text.find('A') != KRStringC::npos) {
            flags |= kKRModifierAlt;
        }
        return true;
    }
    return false;
}

void KRExecuteCommandEvent::setReturnedValue(KRParam* p) { m_returnedValue = p; }

void KRExecuteCommandEvent::setReturnedValue(bool v) {
    KRBoolParam* result = new KRBoolParam();
    // Stored before setValue runs, so the new parameter is already owned if something takes and
    // drops a reference to it meanwhile.
    m_returnedValue = result;
    result->setValue(v, nullptr);
}

bool KRExecuteCommandEvent::getReturnedValueAsBool() const {
    bool value = true;
    // On a failed conversion the answer is a literal true, because value may have been changed by
    // then.
    if (m_returnedValue && !m_returnedValue->getValueAsBool(value)) {
        return true;
    }
    return value;
}

// An integer n of 3 followed by an unnamed true gives ", n=3, 1". The leading separator lets the
// text follow an id already written; a caller with nothing before it must cut the first two
// characters, as KRCommand::autoWriteReplayScript does.
void getParamsString(KRStringC& out, KRExecuteCommandEvent& event) {
    for (const KRCountedPtr<KRParam>& arg : event.getArgs()) {
        out += ", ";
        if (arg && !arg->getId().empty()) {
            out += arg->getId();
            out += '=';
        }
        appendValueText(out, arg.get());
    }
}
