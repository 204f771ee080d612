// Keeps a library target valid while its folder has no source file yet.
