// Puts the test remesher behind the entry point of the tests' build of the
// engine library as the library loads. LOFTAN_TEST_REMESHER chooses what it
// does: "quads" gives the fixed quad strip, anything else the input cut
// into triangles.
#include "KRTestRemesher.h"

#include <cstdlib>
#include <cstring>

namespace {

bool installTestRemesher() {
    const char* kind = std::getenv("LOFTAN_TEST_REMESHER");
    KRTestRemesher::s_behaviour = kind != nullptr && std::strcmp(kind, "quads") == 0
                                      ? KRTestRemesher::Behaviour::FixedQuads
                                      : KRTestRemesher::Behaviour::Triangulate;
    KRAutoRetopoRunner::setFactory(&KRTestRemesher::create);
    return true;
}

[[maybe_unused]] const bool s_installed = installTestRemesher();

}  // namespace
