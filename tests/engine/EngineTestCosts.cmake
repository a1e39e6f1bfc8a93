# Read by ctest: the engine's longest tests (whole jobs on real files under
# the sanitizers), by their seconds on a loaded machine. Without the cost
# file of an earlier run (a fresh clone) ctest starts tests in the order they
# were added, and one of these started last keeps the run going alone; with
# a cost it starts first.
set_tests_properties(
  ZozedudeShadingJobTest.FlatStaysFlatAndSmoothGainsNoSharpEdge
  PROPERTIES COST 300)
set_tests_properties(
  ZozedudeShadingJobTest.FlatAndSmoothFacesKeepTheirShadingWhereTheyLie
  PROPERTIES COST 210)
set_tests_properties(
  ZozedudeShadingJobTest.AnAutoSmoothSuzanneKeepsItsCreases
  ZozedudeShadingJobTest.AnAutoSmoothRingComesBackSmoothWithItsSharpRims
  # A parameterised test's name ends in its parameter as GoogleTest prints it.
  "Files/RealInputsTest.IsRemeshedKeepingItsShapeOrRefusedWithItsReason/blender_suzanne_flat_obj  # GetParam() = blender/suzanne_flat.obj"
  "Files/RealInputsTest.IsRemeshedKeepingItsShapeOrRefusedWithItsReason/assimp_OBJ_regr01_obj  # GetParam() = assimp/OBJ/regr01.obj"
  PROPERTIES COST 150)
set_tests_properties(
  ZozedudeShadingJobTest.ABevelledCubeBreaksItsShadingWhereTheInputsNormalsSplit
  ZozedudeShadingJobTest.FlatToriStayWholeAndComeBackFlat
  ZozedudeShadingJobTest.ShadingComesBackInBothFormats
  PROPERTIES COST 50)
