#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework3d/io/KRIOFormat.h"
#include "framework3d/io/KRIOFormatMgr.h"
#include "framework3d/scene/KRScene.h"

#include <gtest/gtest.h>

namespace {

// A format with chosen extensions and flags.
class KRTestFormat : public KRIOFormat {
public:
    // Sets only the identifier and the extensions. The flags keep the values of the base
    // constructor, so a test that needs other flags changes them on the object before adding it.
    KRTestFormat(const char* id, std::initializer_list<const char*> exts) {
        identifier = KRStringC(id);
        for (const char* ext : exts) {
            extensions.push_back(KRStringW(ext));
        }
    }
};

// Gives each test an empty registry. Without the release in TearDown, formats of one test would
// stay registered and could win lookups in the next.
class KRIOFormatMgrTest : public ::testing::Test {
protected:
    void SetUp() override { KRIOFormatMgr::initSingleton(); }
    void TearDown() override { KRIOFormatMgr::releaseSingleton(); }

    KRIOFormatMgr& mgr() { return *KRIOFormatMgr::getMgr(); }
};

TEST_F(KRIOFormatMgrTest, LookUpByExtensionIgnoresCaseAndTakesTheFirstEligibleFormat) {
    // Both formats claim the same extension in different case, so the order of the two addFormat
    // calls decides: "zmh" and "ZMH" both give the one added first, while "abc" still reaches the
    // second.
    auto* native = new KRTestFormat("zemmesh", {"zmh", "zemmesh"});
    auto* other = new KRTestFormat("other", {"ZMH", "abc"});
    mgr().addFormat(native);
    mgr().addFormat(other);
    for (int mode : {KRIOFormatMgr::kImportMode, KRIOFormatMgr::kExportMode, KRIOFormatMgr::kAnyMode}) {
        for (const char* ext : {"zmh", "ZMH", "zMh", "ZemMesh"}) {
            EXPECT_EQ(mgr().getFormatFromExtension(KRStringW(ext), mode), native) << ext << " " << mode;
        }
        EXPECT_EQ(mgr().getFormatFromExtension(KRStringW("abc"), mode), other);
        EXPECT_EQ(mgr().getFormatFromExtension(KRStringW("obj"), mode), nullptr);
        // The extension is passed without its dot; ".zmh" is compared as it stands and matches
        // nothing.
        EXPECT_EQ(mgr().getFormatFromExtension(KRStringW(".zmh"), mode), nullptr);
    }
}

TEST_F(KRIOFormatMgrTest, LookUpByFileNameTakesTheExtensionOfTheFileNameOnly) {
    auto* native = new KRTestFormat("zemmesh", {"zmh", "zemmesh"});
    mgr().addFormat(native);
    // The dot belongs to a folder here, so the file "mesh" has no extension. The last check in
    // this test does the same with backslashes, which must count as separators too.
    EXPECT_EQ(mgr().getFormatFromFilename(KRStringW("/a/b.zmh/mesh"), 0), nullptr);
    EXPECT_EQ(mgr().getFormatFromFilename(KRStringW("/a/b/mesh.ZMH"), 0), native);
    // Only the text after the last dot counts: "mesh.x.zemmesh" is looked up as "zemmesh", not
    // "x.zemmesh".
    EXPECT_EQ(mgr().getFormatFromFilename(KRStringW("/a/b/mesh.x.zemmesh"), 1), native);
    EXPECT_EQ(mgr().getFormatFromFilename(KRStringW("/a/b/mesh."), 1), nullptr);
    EXPECT_EQ(mgr().getFormatFromFilename(KRStringW("C:\\a.zmh\\mesh"), 1), nullptr);
}

TEST_F(KRIOFormatMgrTest, ModesTestTheirTwoFlags) {
    struct Case {
        int clearedFlag;
        bool foundForImport;
        bool foundForExport;
    };
    // Import needs flags 1 and 3, export needs flags 2 and 4, and clearing either one of a pair is
    // enough to hide the format. Flags 0 and 5 are false by default, so those two rows change
    // nothing and act as controls.
    for (const Case& c : {Case{1, false, true}, Case{3, false, true}, Case{2, true, false}, Case{4, true, false},
                          Case{0, true, true}, Case{5, true, true}}) {
        // A fresh registry per row is needed because every row registers the extension "f". A
        // format left from an earlier row would come first and be returned instead of the new one.
        KRIOFormatMgr::releaseSingleton();
        KRIOFormatMgr::initSingleton();
        auto* format = new KRTestFormat("f", {"f"});
        format->formatFlags[c.clearedFlag] = false;
        mgr().addFormat(format);
        EXPECT_EQ(mgr().getFormatFromExtension(KRStringW("f"), 0) != nullptr, c.foundForImport) << c.clearedFlag;
        EXPECT_EQ(mgr().getFormatFromExtension(KRStringW("f"), 1) != nullptr, c.foundForExport) << c.clearedFlag;
        // Mode 2 ignores these flags, so the format is found in every row.
        EXPECT_EQ(mgr().getFormatFromExtension(KRStringW("f"), 2), format) << c.clearedFlag;
    }
}

TEST(KRIOFormatMgrLifeTest, InitKeepsTheRegistryAndReleaseTwiceIsHarmless) {
    // Holds only if earlier tests in the same process have released the registry.
    EXPECT_EQ(KRIOFormatMgr::getMgr(), nullptr);
    // A registry built directly is separate from the singleton; being empty, it finds nothing.
    EXPECT_EQ(KRIOFormatMgr().getFormatFromExtension(KRStringW("zmh"), 0), nullptr);
    KRIOFormatMgr::initSingleton();
    KRIOFormatMgr* first = KRIOFormatMgr::getMgr();
    first->addFormat(new KRTestFormat("a", {"a"}));
    // A null format is skipped, which is why the count below is 1 and not 2.
    first->addFormat(nullptr);
    // A second init must keep the same object with its formats, so callers may repeat it without
    // losing registrations.
    KRIOFormatMgr::initSingleton();
    EXPECT_EQ(KRIOFormatMgr::getMgr(), first);
    EXPECT_EQ(first->getNumFormat(), 1);
    KRIOFormatMgr::releaseSingleton();
    KRIOFormatMgr::releaseSingleton();
    EXPECT_EQ(KRIOFormatMgr::getMgr(), nullptr);
}

TEST(KRIOFormatTest, BaseReadsAndWritesNothingAndCopiesItsFields) {
    KRTestFormat format("id", {"x", "y"});
    format.displayName = KRStringW("X");
    // Flag 8 is false by default, so finding it true in the clone shows that the flags were copied
    // and not set up anew.
    format.formatFlags[8] = true;
    KRIOFormat::FileImportOptions importOptions;
    KRIOFormat::FileExportOptions exportOptions;
    KRScene scene;
    EXPECT_EQ(format.fileImport(KRStringW("a.x"), scene, importOptions), KRIOFormat::kFailure);
    EXPECT_EQ(format.fileExport(KRStringW("a.x"), scene, exportOptions), KRIOFormat::kFailure);
    // The qualified name calls the base version without virtual dispatch. The caller owns the
    // returned clone, hence the unique_ptr.
    std::unique_ptr<KRTyped> clone(format.KRIOFormat::copyClone());
    auto* copy = dynamic_cast<KRIOFormat*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->identifier, KRStringC("id"));
    EXPECT_EQ(copy->displayName, KRStringW("X"));
    EXPECT_EQ(copy->extensions.size(), 2);
    EXPECT_TRUE(copy->formatFlags[8]);
    bool a = false, b = false, c = false;
    format.getFormatPolicy_CleanMeshAtImport(a, b, c);
    EXPECT_TRUE(a && b && c);
    // Indexed by flag number. The loop runs to kNumFormatFlags, so a new flag needs an entry here
    // as well, or the loop would read past the array.
    const bool defaults[] = {false, true, true, true, true, false, true, true, false, false, false};
    KRIOFormat plain;
    for (int i = 0; i < KRIOFormat::kNumFormatFlags; ++i) {
        EXPECT_EQ(plain.formatFlags[i], defaults[i]) << i;
    }
}

TEST(KRIOFormatTest, DefaultOptionsResetEveryField) {
    KRIOFormat format;
    KRIOFormat::FileImportOptions in;
    // These three values are the opposite of, or differ from, the defaults; edgeCreaseMode, for
    // instance, must go from 0 back to 3.
    in.importUVs = false;
    in.importNormals = true;
    in.edgeCreaseMode = 0;
    format.getDefaultImportOptions(in);
    EXPECT_TRUE(in.importUVs && in.importTex && in.importVtxColors);
    EXPECT_FALSE(in.vtxColorsOpaque || in.importNormals);
    EXPECT_EQ(in.edgeCreaseMode, 3);
    EXPECT_EQ(in.commandEvent, nullptr);
    KRIOFormat::FileExportOptions out;
    out.exportBinary = true;
    out.createMissingFolder = true;
    out.exportUVs = false;
    // The null entry only makes the list non-empty, so the check at the end proves that the reset
    // clears it.
    out.objectsToExport.push_back(nullptr);
    format.getDefaultExportOptions(out);
    EXPECT_TRUE(out.exportUVs && out.exportTex && out.exportMatIds && out.exportSmoothing && out.exportVtxColors &&
                out.exportVisibility && out.exportPolygonGroups);
    EXPECT_FALSE(out.exportNormals || out.exportBinary || out.createMissingFolder);
    EXPECT_TRUE(out.objectsToExport.empty());
}

class KRIOFormatParamsTest : public ::testing::Test {
protected:
    // The pool belongs to the manager, so this pointer is valid only until TearDown releases it.
    void SetUp() override { pool = &KRParamMgr::initSingleton()->getMainPool(); }
    void TearDown() override { KRParamMgr::releaseSingleton(); }
    KRParamPool* pool = nullptr;
};

TEST_F(KRIOFormatParamsTest, OptionParametersAreNamedAfterTheIdentifierWithTheFormatDefaults) {
    // A format whose identifier was never set creates no parameters, since their names are built
    // from it.
    KRIOFormat anonymous;
    anonymous.createOptionsParams();
    EXPECT_EQ(pool->getNumParams(), 0);

    KRTestFormat format("zemmesh", {"zmh"});
    format.createOptionsParams();
    // Each parameter is named identifier, hyphen, key, as in "zemmesh-importUVs". This array and
    // the defaults below run in parallel, so an entry added to one needs its partner in the other.
    const char* keys[] = {"importUVs",           "importTex",     "importVtxColors", "importNormals",
                          "exportUVs",           "exportTex",     "exportMatIds",    "exportVtxColors",
                          "exportPolygonGroups", "exportNormals", "exportBinary"};
    const bool defaults[] = {true, true, true, false, true, true, true, true, true, false, false};
    EXPECT_EQ(pool->getNumParams(), 11);
    for (int i = 0; i < 11; ++i) {
        const KRBoolParam* param = pool->findBoolParam(KRStringC("zemmesh-") + keys[i]);
        ASSERT_NE(param, nullptr) << keys[i];
        EXPECT_EQ(param->getValue(), defaults[i]) << keys[i];
    }
    const KRTextResource* label = KRResourceServer::findTextRsc(KRStringC("zemmesh-exportBinary"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), KRStringW("Binary export"));
}

TEST_F(KRIOFormatParamsTest, FillingFromParametersChangesOnlySwitchesThatHaveOne) {
    KRTestFormat format("fmt", {"f"});
    format.createOptionsParams();
    // Switches not listed here, such as importTex, keep their default of true and are checked for
    // that below.
    for (const char* key : {"exportUVs", "exportTex", "exportMatIds", "exportVtxColors", "exportPolygonGroups",
                            "importUVs", "importNormals"}) {
        pool->findBoolParam(KRStringC("fmt-") + key)->setValue(false, nullptr);
    }
    pool->findBoolParam(KRStringC("fmt-exportBinary"))->setValue(true, nullptr);
    KRIOFormat::FileExportOptions out;
    // These three have no parameter. They are set against their defaults, so a fill that began by
    // resetting the options would be caught; vtxColorsOpaque plays the same part for import.
    out.exportSmoothing = false;
    out.exportVisibility = false;
    out.createMissingFolder = true;
    format.fillExportOptionsFromParams(out);
    EXPECT_FALSE(out.exportUVs || out.exportTex || out.exportMatIds || out.exportVtxColors || out.exportPolygonGroups);
    EXPECT_TRUE(out.exportBinary);
    EXPECT_FALSE(out.exportSmoothing || out.exportVisibility);
    EXPECT_TRUE(out.createMissingFolder);
    KRIOFormat::FileImportOptions in;
    in.vtxColorsOpaque = true;
    in.importNormals = true;
    format.fillImportOptionsFromParams(in);
    EXPECT_FALSE(in.importUVs || in.importNormals);
    EXPECT_TRUE(in.importTex && in.vtxColorsOpaque);

    KRTestFormat unnamed("", {"g"});
    KRIOFormat::FileExportOptions kept;
    kept.exportUVs = false;
    unnamed.fillExportOptionsFromParams(kept);
    EXPECT_FALSE(kept.exportUVs);
}

}  // namespace
