# The browser build (emcmake cmake, as scripts/build-web.sh runs it): C++ exceptions on compile
# and link (the programs end by throwing), sleeps through Asyncify, memory that grows, and
# nothing from the host: no pkg-config, no terminal or window display, no tests, benchmarks,
# manual pages or packages. Emscripten's port cache is read-only on Debian, so no -sUSE_* port.
set(TVK_WEB ON)
set(BUILD_TESTING OFF CACHE BOOL "" FORCE)
set(TVK_BENCH OFF CACHE BOOL "" FORCE)
set(PKG_CONFIG_EXECUTABLE "/nonexistent" CACHE FILEPATH "" FORCE)
set(ENV{PKG_CONFIG_LIBDIR} "/nonexistent")
add_compile_options(-fexceptions)
# Each program is a module its page (or web/run-node.js) starts with its own arguments and files.
add_link_options(-fexceptions -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                 -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web,node -sMODULARIZE=1
                 -sEXPORT_NAME=start_program -lnodefs.js
                 "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','NODEFS']")
set(CMAKE_EXECUTABLE_SUFFIX ".js")
