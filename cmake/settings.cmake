# Deployment settings: cache variables with the shipped defaults, written into one generated header.
set(WALLHOPPERS_ANALYTICS_APP_KEY "c0ffd1a4b9e27735d80a6f42" CACHE STRING "Usage-analytics application key")
set(WALLHOPPERS_WINDOW_TITLE "My Game" CACHE STRING "Desktop window title")

configure_file(${CMAKE_SOURCE_DIR}/cmake/deployment_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/deployment_settings.h @ONLY)
