# What the Windows build (MinGW-w64, see mingw-w64-x86_64.cmake) adds to the engine and its executables.

enable_language(RC)

# The libraries are static: their headers must not expect DLL imports. ZEMA_WINDOWS is
# the project's own mark of this build, for the few places outside src/plataforma that differ.
target_compile_definitions(zema_nucleo PUBLIC ZIP_STATIC XML_STATIC UTF8PROC_STATIC _WIN32_WINNT=0x0A00 NOMINMAX
                                              WIN32_LEAN_AND_MEAN UNICODE _UNICODE ZEMA_WINDOWS)
target_link_libraries(zema_nucleo PUBLIC shell32 ole32 uuid advapi32 bcrypt)
# The UTF-8 conversions of src/plataforma/windows/utf8_crt.cpp take the place of the C
# runtime's: named here so the linker takes them from the engine before the runtime's.
target_link_options(zema_nucleo INTERFACE -Wl,-u,mbrtowc -Wl,-u,wcrtomb -Wl,-u,__imp____mb_cur_max_func)

# An executable of the program: the C and C++ runtimes linked in (the UTF-8 conversions
# above apply only to a C++ library inside the executable), and a manifest (UTF-8 code
# page, long paths). The program opens every file in binary mode itself.
function(zema_ejecutable_windows objetivo)
  target_link_options(${objetivo} PRIVATE -static -static-libgcc -static-libstdc++)
  target_sources(${objetivo} PRIVATE ${CMAKE_SOURCE_DIR}/packaging/windows/validador_zema.rc)
endfunction()
