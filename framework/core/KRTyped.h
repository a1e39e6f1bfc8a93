#pragma once

#include "framework/core/KRClassType.h"

// Root of the framework's polymorphic classes. A class derives from it
// (virtually, as a rule) to get a registered class type, a run-time
// membership test by class type (castIn) and cloning through the root view.
//
// Every derived class follows one pattern, written with the macros of
// KRTypedMacros.h: KR_TYPED_DECLARE() in the class body and one
// KR_TYPED_DEFINE...(...) line in its source unit. The pattern gives the class
//   s_classType, getOrCreateClassType(), getClassTypeStatic(), getClassType(),
//   classBuilder(), classCaster(), classDerivesFrom(), emptyClone(), copyClone()
// and registers its class type while the program loads.
class KRTyped {
public:
    KRTyped() = default;
    KRTyped(const KRTyped&) = default;
    KRTyped& operator=(const KRTyped&) = default;

    // The class type of the object's dynamic class.
    virtual const KRClassType* getClassType() const;
    // A new object of the same class copied from this one (caller owns it);
    // null for the root and for abstract classes.
    virtual KRTyped* copyClone() const;
    // A new default object of the same class (caller owns it); null for the
    // root and for abstract classes.
    virtual KRTyped* emptyClone() const;
    virtual ~KRTyped();

    // This object's root view when it is of class type or derives from it,
    // null otherwise.
    KRTyped* castIn(const KRClassType& type);
    const KRTyped* castIn(const KRClassType& type) const;

    // The class type registered as "KRTyped", created on its first request.
    static const KRClassType* getOrCreateClassType();
    static const KRClassType* getClassTypeStatic() { return getOrCreateClassType(); }
    // The root has no instances of its own: null.
    static KRTyped* classBuilder();
    // Every object is a KRTyped: returns its argument unchanged.
    static KRTyped* classCaster(KRTyped* object);
    // True only for the root's own class type.
    static bool classDerivesFrom(const KRClassType& base);

    // A new default instance of the class registered under name, as an X,
    // when that class is X or derives from it; null, constructing nothing,
    // otherwise (unknown name, unrelated or abstract class). The caller owns
    // the new object.
    template <typename X>
    static X* createInstanceByName(const char* name) {
        KRTyped* made = KRClassType::createInstanceOf(name, *X::getClassTypeStatic());
        X* typed = dynamic_cast<X*>(made);
        if (made != nullptr && typed == nullptr) {
            // Only a class that lists a parent it does not derive from gets here.
            delete made;
        }
        return typed;
    }

    static KRClassType* s_classType;
};

#include "framework/core/KRTypedMacros.h"
