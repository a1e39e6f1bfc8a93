#pragma once

// What an OBJ import makes of the data a file carries beside the faces; a
// plain record owned by the caller.
struct KRObjImportOptions {
    // The mask map from the polypaint comment lines.
    bool importMask = true;
    // The per-vertex colour map from the polypaint comment lines.
    bool importPolypaint = true;
    // The per-vertex colour map from "v x y z r g b" lines (when the file
    // carries no polypaint colours).
    bool importVertexColors = true;
    // Let the detected exporter decide whether groups become polygroups.
    bool groupsByExporter = true;
    // Turn groups into polygroups.
    bool groupsToPolygroups = true;
};
