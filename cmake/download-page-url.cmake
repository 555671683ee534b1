# The player's download page address: an http address whose path ends in
# /DownloadSCR.htm, and nothing that could break out of the C string it is
# compiled into.
function(check_download_page_url url)
  if(NOT url MATCHES "^http://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/-]*)?/DownloadSCR\\.htm$")
    message(FATAL_ERROR "DOWNLOAD_PAGE_URL must be an http address ending in /DownloadSCR.htm, "
                        "not '${url}'")
  endif()
endfunction()

# Run as a script (cmake -DURL=... -P this file), it checks one address.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  check_download_page_url("${URL}")
endif()
