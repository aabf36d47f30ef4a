// Compiles a shared precompiled header once; the targets that use it reuse it.
