# bash completion for d88cut and d88info: their options, then D88 image
# files (.d88, .d77, .d68, .d98, .88d in any case), the archives and
# compressed files both read images from (.zip, .7z, .lzh, .lha, .rar, .tar,
# .cab, .gz, .tgz, .xz, .txz, .bz2, .tbz, .tbz2) and folders, which d88info
# reads whole and which lead to the files for both. The option lists are
# those of each command's --help (tests/options_test.sh checks it).

# Fills COMPREPLY with the image files, archives and folders that start
# with $1.
_d88cut_images() {
  local file IFS=$'\n'
  COMPREPLY=()
  for file in $(compgen -f -- "$1"); do
    if [[ -d $file ]]; then
      COMPREPLY+=("$file")
      continue
    fi
    case ${file,,} in
      *.d88 | *.d77 | *.d68 | *.d98 | *.88d) COMPREPLY+=("$file") ;;
      *.zip | *.7z | *.lzh | *.lha | *.rar | *.tar | *.cab) COMPREPLY+=("$file") ;;
      *.gz | *.tgz | *.xz | *.txz | *.bz2 | *.tbz | *.tbz2) COMPREPLY+=("$file") ;;
    esac
  done
  # Folders get their slash, names with spaces their quotes.
  compopt -o filenames 2>/dev/null
  return 0
}

# Whether "--" comes before the word being completed: then every word is a file.
_d88cut_options_ended() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
  done
  return 1
}

_d88info() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  # --geometry takes C/H/S/BYTES: the raw images' usual shapes are offered.
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == --geometry ]]; then
    COMPREPLY=($(compgen -W '40/1/16/256 40/2/16/256 80/2/16/256 40/2/9/512 80/2/9/512
      80/2/15/512 80/2/18/512 77/2/8/1024 77/2/26/256' -- "$cur"))
    return 0
  fi
  # --dat takes a dat file (.dat or .xml); --make-dat a name, not completed.
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == --dat ]]; then
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -X '!*.@(dat|DAT|xml|XML)' -- "$cur") $(compgen -d -- "$cur"))
    return 0
  fi
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == --make-dat ]]; then
    return 0
  fi
  # --extract takes the folder to write into.
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == --extract ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
    return 0
  fi
  if [[ $cur == -* ]] && ! _d88cut_options_ended; then
    local options='-s --sectors --json --map --files --brief --duplicates --near --check --compat --compare --dat --make-dat --geometry --extract --force --disk -h --help --version --'
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return 0
  fi
  _d88cut_images "$cur"
}

_d88cut() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  ((COMP_CWORD == 1)) || return 0  # one image only
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-h --help --version' -- "$cur"))
    return 0
  fi
  _d88cut_images "$cur"
}

_d88edit() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)) && [[ $cur != -* ]]; then
    COMPREPLY=($(compgen -W 'split join merge set repair export import' -- "$cur"))
    return 0
  fi
  # -d takes a folder; -o a file, which may be new.
  case ${COMP_WORDS[COMP_CWORD - 1]} in
    -d | --directory) COMPREPLY=($(compgen -d -- "$cur")); return 0 ;;
    -o | --output) COMPREPLY=($(compgen -f -- "$cur")); return 0 ;;
    --protect) COMPREPLY=($(compgen -W 'on off' -- "$cur")); return 0 ;;
    --media) COMPREPLY=($(compgen -W '2D 2DD 2HD 1D 1DD' -- "$cur")); return 0 ;;
    --for) COMPREPLY=($(compgen -W 'MAME greaseweazle HxC FluxEngine SAMdisk' -- "$cur")); return 0 ;;
    --geometry) COMPREPLY=($(compgen -W '40/1/16/256 40/2/16/256 80/2/16/256 40/2/9/512 80/2/9/512
      80/2/15/512 80/2/18/512 77/2/8/1024 77/2/26/256' -- "$cur")); return 0 ;;
    --disk | --name) return 0 ;;
  esac
  if [[ $cur == -* ]] && ! _d88cut_options_ended; then
    COMPREPLY=($(compgen -W '-o --output -d --directory --disk --protect --name --media --geometry
      --for --lossy --json --force
      -h --help --version --' -- "$cur"))
    return 0
  fi
  _d88cut_images "$cur"
}

complete -F _d88info d88info
complete -F _d88edit d88edit
complete -F _d88cut d88cut
