# Writes the udev rule that gives the seated user the mouse's hidraw nodes (and only those).
# Usable from the build (include + qm4_write_udev_rule) and as a script:
#   cmake -DQM4_VENDOR_ID=0x3A5C -DQM4_PRODUCT_ID=0x0E41 -DOUTPUT=rule.rules -P udev_rule.cmake

# udev compares sysfs attributes as text: idVendor and idProduct are four lower-case hex digits.
function(qm4_usb_id_hex value out_var)
  math(EXPR number "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" digits "${number}")
  string(LENGTH "${digits}" length)
  if(length GREATER 4)
    message(FATAL_ERROR "USB ID ${value} does not fit in 16 bits")
  endif()
  while(length LESS 4)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  string(TOLOWER "${digits}" digits)
  set(${out_var} "${digits}" PARENT_SCOPE)
endfunction()

function(qm4_write_udev_rule vendor_id product_id output)
  qm4_usb_id_hex("${vendor_id}" vid)
  qm4_usb_id_hex("${product_id}" pid)
  file(WRITE "${output}"
    "# Tarnwell QM4: lets the user at the seat open the mouse's hidraw nodes, so the configuration tool runs\n"
    "# without root. Numbered below 73 so the seat's uaccess handling applies the tag.\n"
    "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"${vid}\", ATTRS{idProduct}==\"${pid}\", TAG+=\"uaccess\"\n")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qm4_write_udev_rule("${QM4_VENDOR_ID}" "${QM4_PRODUCT_ID}" "${OUTPUT}")
endif()
