/*
 * Checks a grid made of parameter objects, and the scene object that wraps it. The first tests
 * work on a bare grid: its starting settings, the box computed from centre, axes, cell size and
 * cell count, and what a clear resets. The others go through the scene object, which lists the
 * grid's parameters in its pool, shares them with its copies and writes them to a binary record.
 * The record tests write to temporary files and compare sizes and values after reading back.
 */
#include "KRSceneTestEnv.h"
#include "framework3d/scene/KRGrid.h"
#include "framework3d/scene/KRGridSO.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

#include <gtest/gtest.h>

namespace {

class KRGridTest : public KRSceneTestEnv {
protected:
    // The bytes of the object's record (class type included).
    std::string recordOf(const KRSceneObject& object, const char* name) {
        KRNativeFormatIO_Fmk3D writer;
        EXPECT_TRUE(writer.getBinaryFile().open(KRStringW(tempPath(name).c_str()), "wb"));
        EXPECT_TRUE(writer.writeSerializableObject(&object));
        // Closed before the file is read back, so that buffered bytes are on disk and the returned
        // record is whole.
        writer.getBinaryFile().close();
        return readFileBytes(tempPath(name));
    }
    // Starts from a fresh box on every call, because calcBBox only extends the box it is given.
    static KRBBox3f boxOf(const KRGrid& grid) {
        KRBBox3f box;
        grid.calcBBox(box);
        return box;
    }
};

TEST_F(KRGridTest, NewGridHasTheDocumentedSettings) {
    KRGrid grid;
    EXPECT_TRUE(grid.flagA);
    EXPECT_TRUE(grid.flagB);
    EXPECT_TRUE(grid.enableX->getValue());
    EXPECT_TRUE(grid.enableY->getValue());
    EXPECT_EQ(grid.center->getValue(), KRVec3f(0, 0, 0));
    EXPECT_EQ(grid.axisX->getValue(), KRVec3f(1, 0, 0));
    EXPECT_EQ(grid.axisY->getValue(), KRVec3f(0, 1, 0));
    EXPECT_FLOAT_EQ(grid.cellSize->getValue(), 5.0f);
    EXPECT_EQ(grid.cellCount->getValue(), 6);
    // The parameter's own default is 0 although a new grid shows 6, so resetting this parameter to
    // its default would not bring back the grid's starting state.
    EXPECT_EQ(grid.cellCount->getDefaultValue(), 0);
    EXPECT_FLOAT_EQ(grid.lineWidth->getValue(), 1.0f);
    EXPECT_EQ(grid.color->getValue(), KRColor4ub(160, 160, 180, 128));
    EXPECT_EQ(grid.fillColor->getValue(), KRColor4ub(160, 160, 180, 20));
    // The settings for the second axis are optional and absent at first; the first axis's cell
    // size and count then serve both axes.
    EXPECT_FALSE(grid.cellSizeY);
    EXPECT_FALSE(grid.cellCountY);
    EXPECT_EQ(grid.axisY->getId(), KRStringC("gY"));
}

TEST_F(KRGridTest, BoxCoversTheCellsOnEachSideOfTheCentre) {
    KRGrid grid;
    // Six cells of size 5 on each side of the centre reach 30 along both axes. The box is flat in
    // the direction that neither axis covers.
    KRBBox3f box = boxOf(grid);
    EXPECT_EQ(box.m_min, KRVec3f(-30, -30, 0));
    EXPECT_EQ(box.m_max, KRVec3f(30, 30, 0));
    grid.axisY->setValue(KRVec3f(0, 0, 1), nullptr);
    box = boxOf(grid);
    EXPECT_EQ(box.m_min, KRVec3f(-30, 0, -30));
    EXPECT_EQ(box.m_max, KRVec3f(30, 0, 30));
    // Three cells of size 2 reach 6 from the centre at 1, which gives -5 to 7 in x and z, while y
    // stays at 1.
    grid.cellSize->setValue(2.0f, nullptr);
    grid.cellCount->setValue(3, nullptr);
    grid.center->setValue(KRVec3f(1, 1, 1), nullptr);
    box = boxOf(grid);
    EXPECT_EQ(box.m_min, KRVec3f(-5, 1, -5));
    EXPECT_EQ(box.m_max, KRVec3f(7, 1, 7));
    // The box is extended, not reset.
    KRBBox3f holding;
    holding.add(KRVec3f(100, 0, 0));
    grid.calcBBox(holding);
    EXPECT_EQ(holding.m_max.x, 100.0f);
    // The second-axis settings, when present, steer the second axis.
    grid.cellCountY = KRCountedPtr<KRIntParam>(new KRIntParam());
    // Only the count is set for the second axis, so its cell size is still the shared 2: one cell
    // reaches from 1 to 3 in z, and x keeps its 7.
    grid.cellCountY->setValue(1, nullptr);
    box = boxOf(grid);
    EXPECT_EQ(box.m_max, KRVec3f(7, 1, 3));
}

TEST_F(KRGridTest, ClearRestoresEverySettingButTheOptionalOnes) {
    KRGrid grid;
    // Set before the clear to show that an optional setting is neither removed nor reset: its 9 is
    // still there afterwards.
    grid.cellCountY = KRCountedPtr<KRIntParam>(new KRIntParam());
    grid.cellCountY->setValue(9, nullptr);
    grid.flagA = false;
    grid.flagB = false;
    grid.enableX->setValue(false, nullptr);
    grid.center->setValue(KRVec3f(3, 3, 3), nullptr);
    grid.axisX->setValue(KRVec3f(0, 0, 2), nullptr);
    grid.cellSize->setValue(1.0f, nullptr);
    grid.cellCount->setValue(2, nullptr);
    grid.lineWidth->setValue(4.0f, nullptr);
    grid.color->setValue(KRColor4ub(1, 2, 3, 4), nullptr);
    grid.clear();
    EXPECT_TRUE(grid.flagA && grid.flagB);
    EXPECT_TRUE(grid.enableX->getValue());
    EXPECT_EQ(grid.center->getValue(), KRVec3f(0, 0, 0));
    EXPECT_EQ(grid.axisX->getValue(), KRVec3f(1, 0, 0));
    EXPECT_FLOAT_EQ(grid.cellSize->getValue(), 5.0f);
    EXPECT_EQ(grid.cellCount->getValue(), 6);
    EXPECT_FLOAT_EQ(grid.lineWidth->getValue(), 1.0f);
    EXPECT_EQ(grid.color->getValue(), KRColor4ub(160, 160, 180, 128));
    EXPECT_EQ(grid.cellCountY->getValue(), 9);
}

TEST_F(KRGridTest, GridObjectListsTenUndoSensitiveParams) {
    KRCountedPtr<KRGridSO> object(new KRGridSO());
    const KRParamPool& pool = object->getParams();
    // The order is part of what is checked, so a parameter added or moved in the pool needs the
    // same change here.
    const char* order[] = {"gC", "gX", "gY", "gEnX", "gEnY", "gCC", "gCS", "gLW", "gCol", "gFilCol"};
    int index = pool.startGetParams();
    int n = 0;
    while (const KRParam* param = pool.getNextParam(index)) {
        // Must stop the test before order[n] is read, since an eleventh parameter would index past
        // the array.
        ASSERT_LT(n, 10);
        EXPECT_EQ(param->getId(), KRStringC(order[n])) << n;
        EXPECT_TRUE(param->hasFlags(KRParam::kUndoSensitive));
        ++n;
    }
    EXPECT_EQ(n, 10);
    KRStringW desc;
    object->getDescriptionString(desc);
    EXPECT_EQ(desc, KRStringW("Grid: "));
    object->setUserName(KRStringW("floor"));
    object->getDescriptionString(desc);
    EXPECT_EQ(desc, KRStringW("Grid: floor"));
}

TEST_F(KRGridTest, CopySharesTheParameterObjects) {
    KRCountedPtr<KRGridSO> object(new KRGridSO());
    KRCountedPtr<KRGridSO> copy(dynamic_cast<KRGridSO*>(object->copyClone()));
    ASSERT_NE(copy, nullptr);
    // The copy's grid points to the same parameter objects, so a value set through the copy shows
    // in the original. Code that wants an independent grid cannot rely on copyClone for it.
    copy->grid.cellSize->setValue(8.0f, nullptr);
    EXPECT_FLOAT_EQ(object->grid.cellSize->getValue(), 8.0f);
    EXPECT_EQ(copy->getParams().findParam(KRStringC("gCS")), object->grid.cellSize.get());
    // Releasing the copy drops only its references; the original still holds the parameters, so
    // they live on.
    copy = nullptr;
    // The original still works once the copy and its listener are gone.
    object->grid.cellSize->setValue(2.0f, nullptr);
    EXPECT_FLOAT_EQ(object->grid.cellSize->getValue(), 2.0f);
}

TEST_F(KRGridTest, RecordIs64BytesAfterTheSceneObjectsAndRestoresEverySetting) {
    KRCountedPtr<KRGridSO> object(new KRGridSO());
    // A plain scene object built from the grid object holds the same base state, so the difference
    // between the two records is what the grid adds. The names have 8 and 13 letters, so the
    // grid's file is 64 - 5 = 59 bytes longer overall.
    KRCountedPtr<KRSceneObject> base(new KRSceneObject(*object));
    const std::string baseBytes = recordOf(*base, "base.bin");
    // The values differ from those of a new grid, so a reader that skipped a field would be
    // noticed.
    object->grid.flagB = false;
    object->grid.enableY->setValue(false, nullptr);
    object->grid.center->setValue(KRVec3f(1, 2, 3), nullptr);
    object->grid.cellCount->setValue(4, nullptr);
    object->grid.fillColor->setValue(KRColor4ub(9, 8, 7, 6), nullptr);
    const std::string bytes = recordOf(*object, "grid.bin");
    // The class names differ ("KRGridSO" and "KRSceneObject", as length and bytes).
    EXPECT_EQ(bytes.size() - std::string("KRGridSO").size(),
              baseBytes.size() - std::string("KRSceneObject").size() + 64);

    KRNativeFormatIO_Fmk3D reader;
    ASSERT_TRUE(reader.getBinaryFile().open(KRStringW(tempPath("grid.bin").c_str()), "rb"));
    KRStringC className;
    // The record starts with the class type, and onDeserialize expects the file to stand just
    // behind it.
    reader.getBinaryFile().readClassType(className);
    KRCountedPtr<KRGridSO> read(new KRGridSO());
    ASSERT_TRUE(read->onDeserialize(reader));
    EXPECT_FALSE(read->grid.flagB);
    EXPECT_FALSE(read->grid.enableY->getValue());
    EXPECT_EQ(read->grid.center->getValue(), KRVec3f(1, 2, 3));
    EXPECT_EQ(read->grid.cellCount->getValue(), 4);
    EXPECT_EQ(read->grid.fillColor->getValue(), KRColor4ub(9, 8, 7, 6));

    // Cut short inside the grid's fields: false. (The object's parameter
    // record, read first, already carries the grid's parameter values.)
    writeTempFile("cut.bin", bytes.substr(0, bytes.size() - 10));
    KRNativeFormatIO_Fmk3D cut;
    ASSERT_TRUE(cut.getBinaryFile().open(KRStringW(tempPath("cut.bin").c_str()), "rb"));
    cut.getBinaryFile().readClassType(className);
    KRCountedPtr<KRGridSO> partial(new KRGridSO());
    // The cut removes 10 of the grid's 64 bytes, and flagB lies before it. Loading fails but does
    // not roll back: the stored false has already replaced this true, so a failed load leaves a
    // partly changed object.
    partial->grid.flagB = true;
    EXPECT_FALSE(partial->onDeserialize(cut));
    EXPECT_FALSE(partial->grid.flagB);
}

}  // namespace
