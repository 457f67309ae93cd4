# Deployment settings: cache variables with the shipped defaults, written into one generated header.
set(WALLHOPPERS_ANALYTICS_APP_KEY "c0ffd1a4b9e27735d80a6f42" CACHE STRING "Usage-analytics application key")
set(WALLHOPPERS_REPORT_BASE_URL "" CACHE STRING "Install-statistics server base URL")
set(WALLHOPPERS_REPORT_PRODUCT_CODE "20181107KPZA" CACHE STRING "Product code of the device report")
set(WALLHOPPERS_LEADERBOARD_PRODUCT_CODE "20170923QHTW" CACHE STRING "Leaderboard product code")

configure_file(${CMAKE_SOURCE_DIR}/cmake/deployment_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/deployment_settings.h @ONLY)
