// Anchor so the library always has one source.
