// The map container's display colours: the current map turned into one
// colour per element and handed to the colour part of the mesh.

#include "framework3d/maps/KRMeshMaps.h"

#include "framework/math/KRColorServer.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRPolygroupColorMapping.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KR3DShapeSOBase.h"

#include <limits>

namespace {

const KRColor4ub kUnsetBoolColor(200, 200, 200, 255);
const KRColor4ub kSetBoolColor(0, 128, 255, 255);
// These are values of a map's colorMode. The helpers below act on 5 and 6 only when the map also
// has an enhanced-colours record, while 9 sends int and unsigned char maps to the polygroup
// palette.
constexpr int kMixColorsMode = 5;
constexpr int kItemColorsMode = 6;
constexpr int kPaletteMode = 9;

const KRMeshMapExtraData_EnhColors* enhancedColorsOf(const KRMeshMapBase& map) {
    for (const KRMeshMapExtraData* data : map.extraDatas) {
        const auto* colors = dynamic_cast<const KRMeshMapExtraData_EnhColors*>(data);
        if (colors != nullptr) {
            return colors;
        }
    }
    return nullptr;
}

// Rules a map out by one of five type codes or by its skip flag. Only updateMeshColors asks this,
// so computeColors_Generic still produces colours for such a map when called directly.
bool isNeverShown(const KRMeshMapBase& map) {
    const unsigned int code = map.typeCode;
    return code == krFourCharCode("dmeu") || code == krFourCharCode("dmfe") || code == krFourCharCode("dmff") ||
           code == krFourCharCode("dmfv") || code == krFourCharCode("dmuv") ||
           (map.flags & KRMeshMapBase::kSkipForDisplayFlag) != 0;
}

void convertArray(KRArray<KRColor4ub>& dst, const KRArray<KRColor3ub>& src) {
    dst.resize(src.size());
    for (long long i = 0; i < src.size(); ++i) {
        dst[i].setRGBA(src[i], 255);
    }
}

// The integer ramp: the colour range truncated to the map's type, the data
// range when both ends meet, and the lowest value at t = 0.2 / (hi - lo + 0.2).
template <typename T>
void integerRamp(KRArray<KRColor4ub>& colors, const KRMeshMap<T>& map, int mode) {
    // Going through long long drops the fraction before narrowing to T. A range of 0.2 to 0.9
    // becomes 0 to 0 and so falls to the data scan below.
    T lo = static_cast<T>(static_cast<long long>(map.getMinValueForColors()));
    T hi = static_cast<T>(static_cast<long long>(map.getMaxValueForColors()));
    if (lo == hi) {
        // Starting from the type's extremes, reversed, lets the first value set both ends. With no
        // values the ends stay reversed, which has no effect because the colouring loop has
        // nothing to visit.
        lo = std::numeric_limits<T>::max();
        hi = std::numeric_limits<T>::lowest();
        for (T v : map.values) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    }
    // With lo = 2 and hi = 6, offset is -1.8 and scale is 1 / 4.2, so 2 maps to about 0.05 and 6
    // to 1. A map of only 3s has offset -2.8 and scale 5, so its elements land at 1 instead of
    // dividing by zero. Values outside lo to hi are not clamped here.
    const float offset = 0.2f - static_cast<float>(lo);
    const float scale = 1.0f / (static_cast<float>(hi) + offset);
    colors.resize(map.values.size());
    for (long long i = 0; i < map.values.size(); ++i) {
        KRColorServer::colorFromNormalizedValue(colors[i], (static_cast<float>(map.values[i]) + offset) * scale, mode);
    }
}

// Colour mode 6 of a map with an enhanced-colours record: its item colours
// as they stand; true when they answered.
bool itemColorsOf(KRArray<KRColor4ub>& colors, const KRMeshMapBase& map) {
    const KRMeshMapExtraData_EnhColors* enhanced = enhancedColorsOf(map);
    if (enhanced == nullptr || map.colorMode != kItemColorsMode) {
        return false;
    }
    // Replaces the entire output array, so a partial update in this mode rewrites more than the
    // listed items.
    colors = enhanced->itemColors;
    return true;
}

// Colour mode 5 of a float map with a record: its gradient becomes the
// colour server's table.
void installMixColors(const KRMeshMapBase& map) {
    const KRMeshMapExtraData_EnhColors* enhanced = enhancedColorsOf(map);
    if (enhanced != nullptr && map.colorMode == kMixColorsMode) {
        // The table is static state of the colour server, so it stays in place after this map
        // until something else overwrites it.
        KRColorServer::m_mixColors = enhanced->mixColors;
    }
}

void boolColors(KRArray<KRColor4ub>& colors, const KRMeshBoolMap& map) {
    const KRMeshMapExtraData_EnhColors* enhanced = enhancedColorsOf(map);
    // Exactly two item colours are read as a pair, index 0 for clear bits and index 1 for set
    // bits. With another count the default pair applies.
    const bool explicitPair = enhanced != nullptr && enhanced->itemColors.size() == 2;
    const KRColor4ub unset = explicitPair ? enhanced->itemColors[0] : kUnsetBoolColor;
    const KRColor4ub set = explicitPair ? enhanced->itemColors[1] : kSetBoolColor;
    colors.clear();
    colors.resize(map.values.size(), unset);
    for (long long i = 0; i < map.values.size(); ++i) {
        if (map.values.getBit(i)) {
            colors[i] = set;
        }
    }
}

// A float map's colours: its item colours in mode 6, else the linear or
// logarithmic ramp (mode 5 first installs the record's gradient). ramp and
// logRamp get the values, the mode and the colour range.
template <typename Ramp, typename LogRamp>
void floatMapColors(KRArray<KRColor4ub>& colors, const KRMeshMap<float>& map, Ramp ramp, LogRamp logRamp) {
    if (itemColorsOf(colors, map)) {
        return;
    }
    // Has to run before the ramps, which are handed the mode number but not the gradient.
    installMixColors(map);
    if ((map.flags & KRMeshMapBase::kLogScaleColorsFlag) != 0) {
        logRamp(map.values, map.colorMode, map.getMinValueForColors(), map.getMaxValueForColors());
    } else {
        ramp(map.values, map.colorMode, map.getMinValueForColors(), map.getMaxValueForColors());
    }
}

template <typename T>
bool integerMapColors(KRArray<KRColor4ub>& colors, const KRMeshMap<T>& map) {
    if (!itemColorsOf(colors, map)) {
        integerRamp(colors, map, map.colorMode);
    }
    return true;
}

}  // namespace

// Picks the first entry of m_currentMaps that can be shown, so the list order decides priority. If
// there is none, the mesh loses its colours and, when the polygroup flag is set, takes those of
// the face polygroup map instead.
void KRMeshMaps::updateMeshColors() {
    m_coloredMap = nullptr;
    if (!m_colorsNeedUpdate) {
        return;
    }
    // The request is used up before the owner is examined, so an owner that is not a coloured mesh
    // does not leave it pending.
    m_colorsNeedUpdate = false;
    auto* mesh = dynamic_cast<KRColoredMesh*>(m_owner);
    if (mesh == nullptr) {
        return;
    }
    for (const KRMeshMapBase* map : m_currentMaps) {
        // installMapColors changes the mesh, so it must come last in the condition. When it
        // refuses the map's target, the search goes on.
        if (map != nullptr && !isNeverShown(*map) && installMapColors(*mesh, *map)) {
            m_coloredMap = map;
            return;
        }
    }
    mesh->clearColors();
    if ((m_displayModeFlags & kShowPolygroupsFlag) == 0) {
        return;
    }
    const auto* polygroups = dynamic_cast<const KRMeshMap<int>*>(findMap(s_polygroupMapId, KRMeshMapBase::kTargetFace));
    if (polygroups != nullptr) {
        KRArray<KRColor4ub> colors;
        KRArray<int> noIndices;
        computeColors_Generic(colors, polygroups);
        mesh->swapAllColors(colors, noIndices, true);
        m_coloredMap = polygroups;
    }
}

// Accepts vertex, face and corner maps, plus UV-coordinate maps when the owner is a KRMesh with
// current UVs. Another target returns false before the mesh is touched, which lets
// updateMeshColors try its next map.
bool KRMeshMaps::installMapColors(KRColoredMesh& mesh, const KRMeshMapBase& map) {
    const KRMesh* asMesh = dynamic_cast<const KRMesh*>(&mesh);
    const KRMeshUVs* uvs = asMesh != nullptr ? asMesh->getCurrentUVs() : nullptr;
    const bool uvTarget = map.target == KRMeshMapBase::kTargetUVCoord && uvs != nullptr;
    if (map.target != KRMeshMapBase::kTargetVertex && map.target != KRMeshMapBase::kTargetFace &&
        map.target != KRMeshMapBase::kTargetCorner && !uvTarget) {
        return false;
    }
    KRArray<KRColor4ub> colors;
    computeColors_Generic(colors, &map);
    KRArray<int> indices;
    // Each corner has its own colour, so the indices simply count up: three colours give 0, 1, 2.
    // Vertex and face maps leave them empty.
    if (map.target == KRMeshMapBase::kTargetCorner) {
        indices.resize(colors.size());
        for (long long i = 0; i < colors.size(); ++i) {
            indices[i] = static_cast<int>(i);
        }
    } else if (uvTarget) {
        // uvTarget implies uvs is set, and uvs is set only when asMesh is, so neither needs a test
        // here. The cast is needed because uvs is held as const while this setter is not a const
        // call.
        const_cast<KRMeshUVs*>(uvs)->setMeshType_internal(asMesh->getMeshType());
        indices = uvs->getCornerIndices();
    }
    mesh.swapAllColors(colors, indices, map.target == KRMeshMapBase::kTargetFace);
    return true;
}

bool KRMeshMaps::computeColors_Generic(KRArray<KRColor4ub>& colors, const KRStringC& id) const {
    const KRMeshMapBase* map = findMap(id);
    return map != nullptr && computeColors_Generic(colors, map);
}

// Finds the map's value type by trying casts in turn, and the first match chooses the colouring. A
// null map returns false with colors untouched.
bool KRMeshMaps::computeColors_Generic(KRArray<KRColor4ub>& colors, const KRMeshMapBase* map) const {
    if (map == nullptr) {
        return false;
    }
    const int mode = map->colorMode;
    if (const auto* floats = dynamic_cast<const KRMeshMap<float>*>(map)) {
        floatMapColors(
            colors, *floats,
            [&colors](const KRArray<float>& values, int m, float lo, float hi) {
                KRColorServer::genColorsFromValues(colors, values, m, lo, hi);
            },
            [&colors](const KRArray<float>& values, int m, float lo, float hi) {
                KRColorServer::genColorsFromValues_LogScale(colors, values, m, lo, hi, -1.0f);
            });
        return true;
    }
    if (const auto* ints = dynamic_cast<const KRMeshMap<int>*>(map)) {
        // The polygroup map takes the palette whatever its mode, so mode 6 item colours are not
        // looked up for it.
        if (ints->id == s_polygroupMapId || mode == kPaletteMode) {
            return computePolygroupColors(colors, ints->values);
        }
        return integerMapColors(colors, *ints);
    }
    if (const auto* shorts = dynamic_cast<const KRMeshMap<unsigned short>*>(map)) {
        return integerMapColors(colors, *shorts);
    }
    if (const auto* bytes = dynamic_cast<const KRMeshMap<unsigned char>*>(map)) {
        if (mode == kPaletteMode) {
            // The palette lookup works on ints, so the bytes are widened first. This path skips
            // the blend with white done in computePolygroupColors.
            const KRArray<int> widened(bytes->values.begin(), bytes->values.end());
            buildColorsByCycles(colors, widened, getPolygroupColorMapping());
            return true;
        }
        return integerMapColors(colors, *bytes);
    }
    if (const auto* colors4 = dynamic_cast<const KRMeshMap<KRColor4ub>*>(map)) {
        colors = colors4->values;
        return true;
    }
    if (const auto* colors3 = dynamic_cast<const KRMeshMap<KRColor3ub>*>(map)) {
        convertArray(colors, colors3->values);
        return true;
    }
    if (const auto* flags = dynamic_cast<const KRMeshBoolMap*>(map)) {
        boolColors(colors, *flags);
    }
    return false;
}

// Colours the values from the palette, mixed with white according to the scene object's display
// value. Only a KRMesh owner is asked for its scene object; without one the factor is 1 and the
// palette applies unchanged.
bool KRMeshMaps::computePolygroupColors(KRArray<KRColor4ub>& colors, const KRArray<int>& values) const {
    const KRArray<KRColor3ub> palette = getPolygroupColorMapping();
    const KR3DShapeSOBase* object =
        dynamic_cast<const KRMesh*>(m_owner) != nullptr ? m_owner->getSceneObject() : nullptr;
    const float f = object != nullptr ? object->displayOptions.displayValue : 1.0f;
    if (f == 1.0f) {
        buildColorsByCycles(colors, values, palette);
        return true;
    }
    // There is no entry to index in an empty palette, so this returns before colors is resized.
    if (palette.empty()) {
        return true;
    }
    const KRColor4ub white(255, 255, 255, 255);
    colors.resize(values.size());
    for (long long i = 0; i < values.size(); ++i) {
        KRColor4ub entry;
        entry.setRGBA(palette[paletteIndex(values[i], palette.size())], 255);
        // The weights add up to 1: with f = 0.25 the palette colour gets 0.25 and white 0.75.
        colors[i] = KRColorServer::getMixedColor(entry, white, f, 1.0f - f);
    }
    return true;
}

// ---- Partial updates ----

void KRMeshMaps::partialUpdateMeshColors(const KRArray<int>& items) {
    auto* mesh = dynamic_cast<KRColoredMesh*>(m_owner);
    const KRMeshMapBase* current = getCurrentMap();
    if (mesh == nullptr || current == nullptr ||
        (current->target != KRMeshMapBase::kTargetVertex && current->target != KRMeshMapBase::kTargetFace)) {
        return;
    }
    // The start call returns the array to edit in place, and the end call closes the edit with the
    // same items. The end call runs even when the map's type is not handled and nothing was
    // written.
    KRArray<KRColor4ub>& colors = mesh->startModifSomeColors(items);
    partialUpdateColors_Generic(colors, current, items);
    mesh->endModifSomeColors(items);
}

// Float and int ramps recompute just the listed items, while a four-channel colour map is copied
// whole. Other value types return false and leave colors as it was.
bool KRMeshMaps::partialUpdateColors_Generic(KRArray<KRColor4ub>& colors, const KRMeshMapBase* map,
                                             const KRArray<int>& items) const {
    if (map == nullptr) {
        return false;
    }
    const int mode = map->colorMode;
    if (const auto* floats = dynamic_cast<const KRMeshMap<float>*>(map)) {
        floatMapColors(
            colors, *floats,
            [&colors, &items](const KRArray<float>& values, int m, float lo, float hi) {
                KRColorServer::partialUpdateColorsFromValues(items, colors, values, m, lo, hi);
            },
            [&colors, &items](const KRArray<float>& values, int m, float lo, float hi) {
                KRColorServer::partialUpdateColorsFromValues_LogScale(items, colors, values, m, lo, hi, -1.0f);
            });
        return true;
    }
    if (const auto* ints = dynamic_cast<const KRMeshMap<int>*>(map)) {
        if (itemColorsOf(colors, *ints)) {
            return true;
        }
        KRColorServer::partialUpdateColorsFromValues(items, colors, ints->values, mode,
                                                     static_cast<int>(ints->getMinValueForColors()),
                                                     static_cast<int>(ints->getMaxValueForColors()));
        return true;
    }
    if (const auto* colors4 = dynamic_cast<const KRMeshMap<KRColor4ub>*>(map)) {
        colors = colors4->values;
        return true;
    }
    return false;
}

// ---- Explicit colours on boolean maps ----

void KRMeshMaps::easySetColorForBoolMap(KRMeshBoolMap* map, const KRColor4ub& unsetColor, const KRColor4ub& setColor) {
    if (map == nullptr || map->target == KRMeshMapBase::kTargetEdgeUse) {
        return;
    }
    // Each element gets its own entry, starting as unset: bits 1, 0, 1 give set, unset, set.
    KRArray<KRColor4ub> colors(map->values.size(), unsetColor);
    for (long long i = 0; i < map->values.size(); ++i) {
        if (map->values.getBit(i)) {
            colors[i] = setColor;
        }
    }
    map->colorMode = kItemColorsMode;
    map->getExtraData<KRMeshMapExtraData_EnhColors>()->itemColors.swap(colors);
}

void KRMeshMaps::easySetColor_LastBoolMap(const KRColor4ub& unsetColor, const KRColor4ub& setColor) {
    if (m_maps.empty()) {
        return;
    }
    // back() needs a non-empty list, hence the test above. If the last map is not boolean nothing
    // changes; earlier maps are not searched.
    auto* last = dynamic_cast<KRMeshBoolMap*>(m_maps.back());
    if (last != nullptr) {
        easySetColorForBoolMap(last, unsetColor, setColor);
    }
}
