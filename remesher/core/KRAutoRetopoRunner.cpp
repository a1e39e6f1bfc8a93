#include "remesher/core/KRAutoRetopoRunner.h"

#include "remesher/core/KRAutoRetopoAlgoRunner.h"

namespace {

std::unique_ptr<KRAutoRetopoRunner> createBuiltInRemesher() { return std::make_unique<KRAutoRetopoAlgoRunner>(); }

// Built on first use, so that a factory installed by another unit's static
// initialiser is never overwritten by this one's.
KRAutoRetopoRunner::Factory& currentFactory() {
    static KRAutoRetopoRunner::Factory factory = &createBuiltInRemesher;
    return factory;
}

}  // namespace

std::unique_ptr<KRAutoRetopoRunner> KRAutoRetopoRunner::create() { return currentFactory()(); }

KRAutoRetopoRunner::Factory KRAutoRetopoRunner::setFactory(Factory factory) {
    Factory previous = currentFactory();
    currentFactory() = factory != nullptr ? factory : &createBuiltInRemesher;
    return previous;
}
