#pragma once

// The per-class pattern of KRTyped in two lines.
//
// In the class body (leaves the class in public access):
//     class KRFoo : public virtual KRTyped {
//         KR_TYPED_DECLARE();
//         ...
//     };
// In the class's source unit, naming the direct bases that follow the
// pattern (at least one; KRTyped for a direct child of the root):
//     KR_TYPED_DEFINE(KRFoo, KRTyped);
//
// Variants of the definition:
//   KR_TYPED_DEFINE_NAMED(X, "name", Bases...)   registers under a name of its own
//   KR_TYPED_DEFINE_ABSTRACT(X, Bases...)        no instances: builder and clones
//                                                return null
// For an instance of a class template (the registered name is the instance as
// written, e.g. "KRMeshMap<KRColor4ub>"), declare the instance after the
// template in its header with KR_TYPED_DECLARE_INSTANCE(X) and define it in
// one source unit with KR_TYPED_DEFINE_INSTANCE(X, Bases...) or
// KR_TYPED_DEFINE_ABSTRACT_INSTANCE(X, Bases...). A class name holding a comma
// goes through a typedef.
//
// The definition registers the class type from a static initialiser of the
// unit; a class type asked for earlier (from another unit's initialiser) is
// created at that request, as s_classType is constant-initialised to null.

#include "framework/core/KRClassType.h"

#include <type_traits>

class KRTyped;

namespace KRTypedDetail {

// Checked down-cast behind every classCaster: the object's root view when it
// is an X, null otherwise.
template <typename X>
KRTyped* castTo(KRTyped* object) {
    if (object == nullptr) {
        return nullptr;
    }
    X* typed = dynamic_cast<X*>(object);
    return typed != nullptr ? static_cast<KRTyped*>(typed) : nullptr;
}

// Behind every classDerivesFrom: X is base, or one of its direct bases
// derives from base.
template <typename X, typename... Bases>
bool derivesFrom(const KRClassType& base) {
    static_assert(sizeof...(Bases) > 0, "name the direct bases that follow the KRTyped pattern");
    static_assert((std::is_base_of<Bases, X>::value && ...), "a listed base is not a base of the class");
    return &base == X::getOrCreateClassType() || (Bases::classDerivesFrom(base) || ...);
}

}  // namespace KRTypedDetail

#define KR_TYPED_CONCAT_IMPL_(a, b) a##b
#define KR_TYPED_CONCAT_(a, b) KR_TYPED_CONCAT_IMPL_(a, b)

#define KR_TYPED_DECLARE()                                                              \
public:                                                                                 \
    static KRClassType* s_classType;                                                    \
    static const KRClassType* getOrCreateClassType();                                   \
    static const KRClassType* getClassTypeStatic() { return getOrCreateClassType(); }   \
    static KRTyped* classBuilder();                                                     \
    static KRTyped* classCaster(KRTyped* object);                                       \
    static bool classDerivesFrom(const KRClassType& base);                              \
    const KRClassType* getClassType() const override { return getOrCreateClassType(); } \
    KRTyped* copyClone() const override;                                                \
    KRTyped* emptyClone() const override

#define KR_TYPED_DECLARE_INSTANCE(X)                   \
    template <>                                        \
    KRClassType* X::s_classType;                       \
    template <>                                        \
    const KRClassType* X::getOrCreateClassType();      \
    template <>                                        \
    KRTyped* X::classBuilder();                        \
    template <>                                        \
    KRTyped* X::classCaster(KRTyped* object);          \
    template <>                                        \
    bool X::classDerivesFrom(const KRClassType& base); \
    template <>                                        \
    KRTyped* X::copyClone() const;                     \
    template <>                                        \
    KRTyped* X::emptyClone() const

#define KR_TYPED_DEFINE_IMPL_(PREFIX, X, NAME, BUILD, EMPTY, COPY, ...)                                  \
    PREFIX KRClassType* X::s_classType = nullptr;                                                        \
    PREFIX const KRClassType* X::getOrCreateClassType() {                                                \
        return KRClassType::getOrCreate(X::s_classType, NAME, &X::classBuilder, &X::classCaster,         \
                                        &X::classDerivesFrom);                                           \
    }                                                                                                    \
    PREFIX KRTyped* X::classBuilder() { return BUILD; }                                                  \
    PREFIX KRTyped* X::classCaster(KRTyped* object) { return KRTypedDetail::castTo<X>(object); }         \
    PREFIX bool X::classDerivesFrom(const KRClassType& base) {                                           \
        return KRTypedDetail::derivesFrom<X, __VA_ARGS__>(base);                                         \
    }                                                                                                    \
    PREFIX KRTyped* X::copyClone() const { return COPY; }                                                \
    PREFIX KRTyped* X::emptyClone() const { return EMPTY; }                                              \
    namespace {                                                                                          \
    [[maybe_unused]] const KRClassType* const KR_TYPED_CONCAT_(krTypeRegisteredAtLoad_,                  \
                                                               __COUNTER__) = X::getOrCreateClassType(); \
    }                                                                                                    \
    static_assert(true, "")

#define KR_TYPED_CONCRETE_BUILD_(X) static_cast<KRTyped*>(new X())
#define KR_TYPED_CONCRETE_COPY_(X) static_cast<KRTyped*>(new X(*this))

#define KR_TYPED_DEFINE_NAMED(X, NAME, ...)                                                    \
    KR_TYPED_DEFINE_IMPL_(, X, NAME, KR_TYPED_CONCRETE_BUILD_(X), KR_TYPED_CONCRETE_BUILD_(X), \
                          KR_TYPED_CONCRETE_COPY_(X), __VA_ARGS__)
#define KR_TYPED_DEFINE(X, ...) KR_TYPED_DEFINE_NAMED(X, #X, __VA_ARGS__)
#define KR_TYPED_DEFINE_ABSTRACT(X, ...) KR_TYPED_DEFINE_IMPL_(, X, #X, nullptr, nullptr, nullptr, __VA_ARGS__)

#define KR_TYPED_DEFINE_INSTANCE(X, ...)                                                                \
    KR_TYPED_DEFINE_IMPL_(template <>, X, #X, KR_TYPED_CONCRETE_BUILD_(X), KR_TYPED_CONCRETE_BUILD_(X), \
                          KR_TYPED_CONCRETE_COPY_(X), __VA_ARGS__)
#define KR_TYPED_DEFINE_ABSTRACT_INSTANCE(X, ...) \
    KR_TYPED_DEFINE_IMPL_(template <>, X, #X, nullptr, nullptr, nullptr, __VA_ARGS__)
