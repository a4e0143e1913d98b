# Test programs link these stand-ins only while the modules they stand for are missing.
set(vantrel_test_stubs)
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/libs/box.cpp)
  list(APPEND vantrel_test_stubs ${CMAKE_SOURCE_DIR}/tests/support/box_stub.cpp)
endif()
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/libs/device.cpp)
  list(APPEND vantrel_test_stubs ${CMAKE_SOURCE_DIR}/tests/support/device_stub.cpp)
endif()
