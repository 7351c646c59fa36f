// The translation unit that compiles the floors' shared precompiled header.
