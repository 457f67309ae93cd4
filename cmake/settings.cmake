# Deployment settings: cache variables with the shipped defaults, written into one generated header.
set(WALLHOPPERS_ANALYTICS_APP_KEY "c0ffd1a4b9e27735d80a6f42" CACHE STRING "Usage-analytics application key")
set(WALLHOPPERS_REPORT_BASE_URL "" CACHE STRING "Install-statistics server base URL")
set(WALLHOPPERS_REPORT_PRODUCT_CODE "20181107KPZA" CACHE STRING "Product code of the device report")
set(WALLHOPPERS_LEADERBOARD_PRODUCT_CODE "20170923QHTW" CACHE STRING "Leaderboard product code")
# Leaderboard server base URLs by channel; each ends with the services path the action paths follow.
set(WALLHOPPERS_LEADERBOARD_URL "https://leaderboard.invalid/services/" CACHE STRING
    "Leaderboard server base URL (channels 0 and 3)")
set(WALLHOPPERS_LEADERBOARD_TEST_URL "https://leaderboard-test.invalid/services/" CACHE STRING
    "Leaderboard test server base URL (channel 1)")
set(WALLHOPPERS_LEADERBOARD_DEV_URL "http://leaderboard-dev.invalid/ZUNO/services/" CACHE STRING
    "Leaderboard development server base URL (channel 2)")
set(WALLHOPPERS_SHARE_LINK "https://wallhoppers.invalid/" CACHE STRING "Link of the Facebook share post")

configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/deployment_settings.h @ONLY)
