/*
 * Compares two sets of remeshing settings key by key and returns the mismatches as text. A small
 * collector offers one comparison per kind of value and appends a line for each mismatch, so a
 * single call reports them all instead of stopping at the first. The keys a file may leave out are
 * first brought to a common form, so that different values with the same meaning count as equal. A
 * setting added to the file is checked once it has a line here.
 */
#include "KRFuzzSettingsCheck.h"

#include "engine/Zozedude_RemeshingData.h"

#include <cmath>
#include <cstring>

namespace {

class Differences {
public:
    void exact(const char* key, float a, float b) {
        // Comparing bits tells 0.0 from -0.0, which == would not. NaNs with different bits pass
        // through the second test. The printed text has six decimals, so 1e-8 and 2e-8 are
        // reported as different yet both show as 0.000000.
        if (!(std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)))) {
            add(key, std::to_string(a), std::to_string(b));
        }
    }
    // Written only when not negative; left out, it reads as the default -1.
    void unlessNegative(const char* key, float a, float b) {
        // -5 written and -1 read are equal here, but -5 against 3 goes on to the exact comparison
        // and is reported. NaN is not below zero, so it is compared exactly too.
        if (a < 0.0f && b < 0.0f) {
            return;
        }
        exact(key, a, b);
    }
    // long long takes both the integer settings and the switches, which therefore print as 1 or 0.
    void same(const char* key, long long a, long long b) {
        if (a != b) {
            add(key, std::to_string(a), std::to_string(b));
        }
    }
    void same(const char* key, const std::string& a, const std::string& b) {
        if (a != b) {
            add(key, a, b);
        }
    }
    const std::string& text() const { return m_text; }

private:
    void add(const char* key, const std::string& a, const std::string& b) {
        m_text += std::string(key) + ": " + a + " / " + b + "\n";
    }

    std::string m_text;
};

}  // namespace

std::string KRFuzzSettingsCheck::differences(const Zozedude_RemeshingData& a, const Zozedude_RemeshingData& b) {
    Differences d;
    d.same("FileIn", a.fileInPath.toUtf8(), b.fileInPath.toUtf8());
    d.same("TargetQuadCount", a.TargetQuadCount, b.TargetQuadCount);
    d.unlessNegative("TargetQuadCountAsInputPercentage", a.TargetQuadCountAsInputPercentage,
                     b.TargetQuadCountAsInputPercentage);
    d.unlessNegative("TargetEdgeLength", a.TargetEdgeLength, b.TargetEdgeLength);
    d.same("SymAxis", a.SymAxis, b.SymAxis);
    // Each key is paired with a pointer to its member, so the loop reads the same field from both
    // sides and a key cannot be checked against two different fields.
    const std::pair<const char*, bool Zozedude_RemeshingData::*> switches[] = {
        {"SymLocal", &Zozedude_RemeshingData::SymLocal},
        {"UseMaterialIds", &Zozedude_RemeshingData::UseMaterialIds},
        {"UsePolygonGroups", &Zozedude_RemeshingData::UsePolygonGroups},
        {"UseSmoothingGroups", &Zozedude_RemeshingData::UseSmoothingGroups},
        {"UseHardEdgeFlags", &Zozedude_RemeshingData::UseHardEdgeFlags},
        {"UseIndexedNormals", &Zozedude_RemeshingData::UseIndexedNormals},
        {"AutoDetectHardEdges", &Zozedude_RemeshingData::AutoDetectHardEdges},
        {"UseFacesSelections", &Zozedude_RemeshingData::UseFacesSelections},
        {"UseEdgesSelections", &Zozedude_RemeshingData::UseEdgesSelections},
        {"SmartMergeCADFacesGroups", &Zozedude_RemeshingData::SmartMergeCADFacesGroups},
        {"PreProcess_WeldPoints", &Zozedude_RemeshingData::PreProcess_WeldPoints},
        {"PostProcess_SplitPointsOnCreasedNormals", &Zozedude_RemeshingData::PostProcess_SplitPointsOnCreasedNormals},
        {"FreezeBorders", &Zozedude_RemeshingData::FreezeBorders},
        {"ExactQuadCount", &Zozedude_RemeshingData::ExactQuadCount},
        {"UseVertexColorMap", &Zozedude_RemeshingData::UseVertexColorMap},
        {"KeepVertexColors", &Zozedude_RemeshingData::KeepVertexColors},
    };
    for (const auto& [key, field] : switches) {
        d.same(key, a.*field, b.*field);
    }
    d.exact("DenoiseStrength", a.DenoiseStrength, b.DenoiseStrength);
    d.exact("FreezeBordersCoef", a.FreezeBordersCoef, b.FreezeBordersCoef);
    d.exact("CurvatureAdaptivness", a.CurvatureAdaptivness, b.CurvatureAdaptivness);
    // Written only when positive; left out, it reads as "automatic".
    d.same("MaxThreadCount", a.MaxThreadCount > 0 ? a.MaxThreadCount : -1,
           b.MaxThreadCount > 0 ? b.MaxThreadCount : -1);
    return d.text();
}
