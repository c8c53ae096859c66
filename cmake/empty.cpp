// Keeps a library target valid while its folder holds no source of its own yet.
