# The WebView2 SDK for the Windows build, brought by NuGet when the build is
# configured: a restore-only project is written under the build folder and
# `dotnet restore` puts the package into a package folder beside it. Nothing of
# the SDK lives in the source tree. Sets
#   FENDRAKE_WEBVIEW2_INCLUDE  build/native/include (WebView2.h)
#   FENDRAKE_WEBVIEW2_LIB      build/native/x64 (loader DLL, import and static libs)
set(FENDRAKE_WEBVIEW2_VERSION "1.0.4314.35" CACHE STRING "Microsoft.Web.WebView2 package version")

set(sdk_dir ${CMAKE_BINARY_DIR}/webview2-sdk)
set(sdk_packages ${sdk_dir}/packages)
set(sdk_root ${sdk_packages}/microsoft.web.webview2/${FENDRAKE_WEBVIEW2_VERSION})

if(NOT EXISTS ${sdk_root}/build/native/include/WebView2.h)
  find_program(FENDRAKE_DOTNET dotnet NO_CMAKE_FIND_ROOT_PATH)
  if(NOT FENDRAKE_DOTNET)
    message(FATAL_ERROR "The Windows build restores the WebView2 SDK with dotnet: install the .NET SDK")
  endif()
  # A package reference and nothing to build: restore only fetches it.
  file(WRITE ${sdk_dir}/restore.csproj
    "<Project Sdk=\"Microsoft.NET.Sdk\">\n"
    "  <PropertyGroup>\n"
    "    <TargetFramework>netstandard2.0</TargetFramework>\n"
    "    <RestorePackagesPath>${sdk_packages}</RestorePackagesPath>\n"
    "  </PropertyGroup>\n"
    "  <ItemGroup>\n"
    "    <PackageReference Include=\"Microsoft.Web.WebView2\" Version=\"[${FENDRAKE_WEBVIEW2_VERSION}]\" />\n"
    "  </ItemGroup>\n"
    "</Project>\n")
  message(STATUS "Restoring Microsoft.Web.WebView2 ${FENDRAKE_WEBVIEW2_VERSION} with dotnet")
  execute_process(
    COMMAND ${FENDRAKE_DOTNET} restore ${sdk_dir}/restore.csproj --nologo
    WORKING_DIRECTORY ${sdk_dir}
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed OR NOT EXISTS ${sdk_root}/build/native/include/WebView2.h)
    message(FATAL_ERROR "dotnet restore of the WebView2 SDK failed:\n${output}")
  endif()
endif()

set(FENDRAKE_WEBVIEW2_INCLUDE ${sdk_root}/build/native/include)
set(FENDRAKE_WEBVIEW2_LIB ${sdk_root}/build/native/x64)
