# The layering of the subsystem folders, checked when the build is configured
# and, for the includes, again by every build once a file changed.
#
# brindle_check_layers(ROOT <dir> FOLDERS <folder>...) takes the folders
# lowest layer first, once every folder has been added, and stops the
# configure step when:
# - a target of a folder, or of a folder that it adds, links to a target of a
#   later folder, through any of its links: private, public or interface,
#   plain, through an alias or inside a generator expression such as
#   $<BUILD_INTERFACE:...>;
# - a file of a folder includes a header of a later folder, by a quoted or an
#   angled name, from the project's top or relative to itself;
# - a toolkit-free library links a library that is not toolkit-free, or the
#   toolkit, or one of its sources includes a toolkit header, directly or
#   through the project's headers it includes.
# The toolkit-free libraries are the `_core` libraries and the one library of
# a folder that has no window library beside it (brindle_<folder> without a
# brindle_<folder>_core).

set(_brindle_layers_file "${CMAKE_CURRENT_LIST_FILE}")
if(CMAKE_SCRIPT_MODE_FILE)
  # Run by the build as a script: the functions below take the project's policies.
  cmake_minimum_required(VERSION 3.25)
  set(_brindle_glob_watch)
else()
  set(_brindle_glob_watch CONFIGURE_DEPENDS)
endif()

# The includes of one file, remembered for the rest of the run: in <out_files>
# the files it includes, found as the compiler finds them (a quoted name
# beside the file first, then under <root>; an angled one under <root>), with
# the names as written in <out_names>; in <out_toolkit> the toolkit headers it
# includes. A name that is no file there, such as a system header whose
# folder shares a layer's name, is left out.
function(_brindle_file_includes file root out_files out_names out_toolkit)
  # Keyed by the whole path: a property's name may hold any character, and
  # a key made of a path's letters alone would give a.b.h and a_b.h one entry.
  set(key "${file}")
  get_property(known GLOBAL PROPERTY _brindle_inc_files_${key} SET)
  if(NOT known)
    set(files)
    set(names)
    set(toolkit)
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
      get_filename_component(here "${file}" DIRECTORY)
      file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      # Most names are plain paths below a base and take the short way, as
      # this runs on every configure; the rest (absolute, or with . or .. in
      # them) are made plain first.
      foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
          set(name "${CMAKE_MATCH_1}")
          if(name MATCHES "^/|(^|/)\\.\\.?/")
            get_filename_component(found "${name}" ABSOLUTE BASE_DIR "${here}")
            if(NOT EXISTS "${found}")
              get_filename_component(found "${name}" ABSOLUTE BASE_DIR "${root}")
            endif()
          elseif(EXISTS "${here}/${name}" AND NOT IS_DIRECTORY "${here}/${name}")
            set(found "${here}/${name}")
          else()
            set(found "${root}/${name}")
          endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
          set(name "${CMAKE_MATCH_1}")
          # The toolkit: wxWidgets, GTK and GDK.
          if(name MATCHES "^(wx|gtk|gdk)/")
            list(APPEND toolkit "${name}")
            continue()
          elseif(name MATCHES "^/|(^|/)\\.\\.?/")
            get_filename_component(found "${name}" ABSOLUTE BASE_DIR "${root}")
          else()
            set(found "${root}/${name}")
          endif()
        else()
          continue()
        endif()
        if(EXISTS "${found}" AND NOT IS_DIRECTORY "${found}")
          list(APPEND files "${found}")
          list(APPEND names "${name}")
        endif()
      endforeach()
    endif()
    set_property(GLOBAL PROPERTY _brindle_inc_files_${key} "${files}")
    set_property(GLOBAL PROPERTY _brindle_inc_names_${key} "${names}")
    set_property(GLOBAL PROPERTY _brindle_inc_toolkit_${key} "${toolkit}")
  endif()
  get_property(value GLOBAL PROPERTY _brindle_inc_files_${key})
  set(${out_files} "${value}" PARENT_SCOPE)
  get_property(value GLOBAL PROPERTY _brindle_inc_names_${key})
  set(${out_names} "${value}" PARENT_SCOPE)
  get_property(value GLOBAL PROPERTY _brindle_inc_toolkit_${key})
  set(${out_toolkit} "${value}" PARENT_SCOPE)
endfunction()

# The targets of a folder and of every folder that it adds, however deep.
function(_brindle_directory_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _brindle_directory_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# The include problems of the folders' files (lowest folder first): headers
# of a later folder, and toolkit headers reached from the sources of a
# toolkit-free library (<free_sources>: "<target>|<source>" entries). In
# <out_files> every file of the folders, which the build watches.
function(_brindle_include_problems L_ROOT L_FOLDERS free_sources out out_files)
  set(problems)
  set(all_files)
  # Includes of a later folder's headers, from any file of a folder, however
  # the header is named: quoted or angled, from the project's top or relative
  # to the including file. The folder of the file that the name reaches is the
  # layer.
  # A checkout's path may hold characters that a regular expression or a glob
  # reads as a pattern.
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" root_pattern "${L_ROOT}")
  string(REGEX REPLACE "([[*?])" "[\\1]" root_glob "${L_ROOT}")
  list(LENGTH L_FOLDERS count)
  set(index 0)
  foreach(dir IN LISTS L_FOLDERS)
    file(GLOB_RECURSE files ${_brindle_glob_watch} "${root_glob}/${dir}/*.h" "${root_glob}/${dir}/*.hpp"
         "${root_glob}/${dir}/*.cpp" "${root_glob}/${dir}/*.cc")
    list(APPEND all_files ${files})
    math(EXPR index "${index} + 1")
    if(index EQUAL count)
      break()
    endif()
    list(SUBLIST L_FOLDERS ${index} -1 higher)
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" higher "${higher}")
    list(JOIN higher "|" higher)
    set(higher_pattern "^${root_pattern}/(${higher})/")
    foreach(f IN LISTS files)
      _brindle_file_includes("${f}" "${L_ROOT}" included names toolkit)
      foreach(header name IN ZIP_LISTS included names)
        if(header MATCHES "${higher_pattern}")
          set(layer ${CMAKE_MATCH_1})
          file(RELATIVE_PATH header "${L_ROOT}" "${header}")
          if(NOT name STREQUAL header)
            set(name "${name} (${header})")
          endif()
          file(RELATIVE_PATH shown "${L_ROOT}" "${f}")
          list(APPEND problems "${shown} (${dir}) includes ${name}, a header of the higher layer ${layer}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  # Toolkit headers reached from a toolkit-free library's sources.
  foreach(entry IN LISTS free_sources)
    string(REGEX REPLACE "\\|.*$" "" t "${entry}")
    string(REGEX REPLACE "^[^|]*\\|" "" s "${entry}")
    list(APPEND queue_of_${t} "${s}")
    list(APPEND free_targets ${t})
  endforeach()
  if(free_targets)
    list(REMOVE_DUPLICATES free_targets)
  endif()
  foreach(t IN LISTS free_targets)
    set(queue ${queue_of_${t}})
    set(seen)
    while(queue)
      list(POP_FRONT queue f)
      if(f IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${f}")
      _brindle_file_includes("${f}" "${L_ROOT}" included names toolkit)
      list(APPEND queue ${included})
      foreach(name IN LISTS toolkit)
        file(RELATIVE_PATH shown "${L_ROOT}" "${f}")
        list(APPEND problems "${t} is toolkit-free but ${shown} includes the toolkit header <${name}>")
      endforeach()
    endwhile()
  endforeach()
  set(${out} "${problems}" PARENT_SCOPE)
  set(${out_files} "${all_files}" PARENT_SCOPE)
endfunction()

function(brindle_check_layers)
  cmake_parse_arguments(L "" "ROOT" "FOLDERS" ${ARGN})
  get_filename_component(L_ROOT "${L_ROOT}" ABSOLUTE)
  set(problems)

  # Every target of every folder, those of its own subfolders too, with the
  # folder's place in the order.
  set(all_targets)
  set(index 0)
  foreach(dir IN LISTS L_FOLDERS)
    _brindle_directory_targets("${L_ROOT}/${dir}" targets)
    foreach(t IN LISTS targets)
      set(layer_of_${t} ${index})
      set(folder_of_${t} ${dir})
      list(APPEND all_targets ${t})
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()

  # The toolkit-free libraries.
  set(free_targets)
  foreach(t IN LISTS all_targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "LIBRARY$")
      continue()
    endif()
    set(dir ${folder_of_${t}})
    if(t MATCHES "_core$" OR (t STREQUAL "brindle_${dir}" AND NOT TARGET brindle_${dir}_core))
      list(APPEND free_targets ${t})
    endif()
  endforeach()

  # Links, every kind of them. A link is known by its whole name: a path or a
  # namespaced name that contains a target's name is not that target, and an
  # alias stands for the target that it names.
  foreach(t IN LISTS all_targets)
    get_target_property(type ${t} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    # The names inside generator expressions come apart at their $<, :, >
    # and commas; a name's own :: and a path's slashes keep it whole.
    list(JOIN links " " text)
    string(REGEX MATCHALL "[A-Za-z0-9_.+/-]+(::[A-Za-z0-9_.+/-]+)*" words "${text}")
    list(REMOVE_DUPLICATES words)
    set(free FALSE)
    if(t IN_LIST free_targets)
      set(free TRUE)
    endif()
    foreach(w IN LISTS words)
      set(shown ${w})
      if(NOT DEFINED layer_of_${w} AND TARGET "${w}")
        get_target_property(real ${w} ALIASED_TARGET)
        if(real)
          set(shown "${w} (${real})")
          set(w ${real})
        endif()
      endif()
      if(DEFINED layer_of_${w})
        if(layer_of_${w} GREATER layer_of_${t})
          list(APPEND problems "${t} (${folder_of_${t}}) links to ${shown}, a library of the higher layer ${folder_of_${w}}")
        endif()
        if(free AND NOT w IN_LIST free_targets)
          list(APPEND problems "${t} is toolkit-free but links to ${shown}, a window library")
        endif()
      elseif(free)
        # The toolkit by its own names, however a link gives them: a target
        # (wxWidgets::core, PkgConfig::GTK3), a linker flag (-lgtk-3) or a
        # library file (/usr/lib/.../libgtk-3.so). The library's name is what
        # follows the last :: or /, without -l or lib.
        string(TOLOWER "${w}" lower)
        string(REGEX REPLACE "^.*(::|/)" "" library "${lower}")
        string(REGEX REPLACE "^(-l|lib)" "" library "${library}")
        if(lower MATCHES "^wx(widgets)?::" OR library MATCHES "^(wx_|wxwidgets|gtk|gdk)")
          list(APPEND problems "${t} is toolkit-free but links to the toolkit (${w})")
        endif()
      endif()
    endforeach()
  endforeach()

  # The sources of each toolkit-free library, as "<target>|<source>".
  set(free_sources)
  foreach(t IN LISTS free_targets)
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    foreach(s IN LISTS sources)
      if(s MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(s "${s}" ABSOLUTE BASE_DIR "${source_dir}")
      list(APPEND free_sources "${t}|${s}")
    endforeach()
  endforeach()
  _brindle_include_problems("${L_ROOT}" "${L_FOLDERS}" "${free_sources}" include_problems files)
  list(APPEND problems ${include_problems})

  # An include changes with no CMakeLists.txt changing: the build checks the
  # includes again whenever a file of a folder changes, and a file added or
  # removed configures the build again (the glob below).
  set(state "${CMAKE_BINARY_DIR}/brindle_layer_includes.cmake")
  file(WRITE "${state}" "set(ROOT [==[${L_ROOT}]==])\nset(FOLDERS [==[${L_FOLDERS}]==])\nset(FREE_SOURCES [==[${free_sources}]==])\n")
  set(stamp "${CMAKE_BINARY_DIR}/brindle_layer_includes.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DSTATE=${state} -P "${_brindle_layers_file}"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${files} "${_brindle_layers_file}" "${state}"
    COMMENT "Checking that no file includes a header of a higher layer"
    VERBATIM)
  add_custom_target(brindle_layer_includes ALL DEPENDS "${stamp}")

  if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n  " shown)
    list(JOIN L_FOLDERS " " order)
    message(FATAL_ERROR "The layers (lowest first: ${order}) are broken:\n  ${shown}")
  endif()
endfunction()

# Run as a script at build time (-DSTATE=<file the configure step wrote>):
# the include checks alone, with what the configure step knew of the targets.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED STATE)
  include("${STATE}")
  _brindle_include_problems("${ROOT}" "${FOLDERS}" "${FREE_SOURCES}" problems files)
  if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n  " shown)
    list(JOIN FOLDERS " " order)
    message(FATAL_ERROR "The layers (lowest first: ${order}) are broken:\n  ${shown}")
  endif()
endif()
