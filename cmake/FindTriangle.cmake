# Finds the Triangle two-dimensional mesh generator (Debian package libtriangle-dev) and
# defines the imported target Triangle::Triangle.
find_path(Triangle_INCLUDE_DIR NAMES triangle.h)
find_library(Triangle_LIBRARY NAMES triangle)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Triangle
  REQUIRED_VARS Triangle_LIBRARY Triangle_INCLUDE_DIR
  FAIL_MESSAGE "Triangle not found: install the Debian package libtriangle-dev (non-free section), for instance with scripts/install-deps")

if(Triangle_FOUND AND NOT TARGET Triangle::Triangle)
  add_library(Triangle::Triangle UNKNOWN IMPORTED)
  set_target_properties(Triangle::Triangle PROPERTIES
    IMPORTED_LOCATION "${Triangle_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Triangle_INCLUDE_DIR}")
endif()
mark_as_advanced(Triangle_INCLUDE_DIR Triangle_LIBRARY)
