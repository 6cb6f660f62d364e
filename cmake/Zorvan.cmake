# zorvan_library(NAME DIR [QT] DEPS ...): a static library of every .cpp in DIR.
function(zorvan_library name)
  cmake_parse_arguments(Z "QT" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${Z_DEPS})
endfunction()

# zorvan_tests(NAME LABEL DEPS ...): one GoogleTest executable of every .cpp in the folder,
# each test registered with CTest under LABEL.
function(zorvan_tests name label)
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  if(ZORVAN_GUI_TESTS_ONLY)
    set(_gui OFF)
    foreach(_dir ${ZORVAN_GUI_DIRS})
      if(zorvan_${_dir} IN_LIST Z_DEPS)
        set(_gui ON)
      endif()
    endforeach()
    if(NOT _gui)
      return()
    endif()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${Z_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ZORVAN_TEST_FLAGS})
  target_compile_definitions(${name} PRIVATE
    ZORVAN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    ZORVAN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} PROPERTIES LABELS ${label}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "TZ=set:Asia/Shanghai"
    DISCOVERY_TIMEOUT 60)
endfunction()
