# Fails when the core library exports any symbol beyond JNI_OnLoad and the Java side's native
# functions, or lacks one of them.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${LIBRARY}")
endif()
# The list is kept here, not read from the version script, so an export added there fails too.
set(wanted JNI_OnLoad
           Java_com_zunogame_nativeactivity_AppActivity_pushHandle
           Java_com_zunogame_nativeactivity_AppActivity_canshow
           Java_com_zunogame_nativeactivity_AppActivity_cannotshow
           Java_com_zunogame_nativeactivity_AppActivity_UnityAdsLater
           Java_com_zunogame_nativeactivity_AppActivity_SendMyDestroy
           Java_com_feedback_FeedbackActivity_SNSActionFeedback
           Java_org_FBPlugin_FacebookConnectPlugin_nativeCallback
           Java_org_FBPlugin_FacebookConnectPlugin_nativeNotifyObserver
           Java_org_FBPlugin_FacebookConnectPlugin_nativeAutoLoginedNotifyObserver)
set(exported "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line ${lines})
  # "ADDRESS TYPE NAME"; version-node entries (type A) are not symbols of ours.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND exported ${CMAKE_MATCH_2})
  endif()
endforeach()
set(extra ${exported})
list(REMOVE_ITEM extra ${wanted})
set(missing ${wanted})
list(REMOVE_ITEM missing ${exported})
if(extra OR missing)
  message(FATAL_ERROR "exports beyond the list: ${extra}\nmissing exports: ${missing}")
endif()
message(STATUS "exports: ${exported}")
