# bash completion for dctl. The words come from dctl itself (its hidden
# --complete option), so they follow the tool and the definition tree in force.

# The options of the command line that choose the tree and the product, so the
# words are those of the tree the command will read. Bash splits "--root=DIR"
# into "--root", "=" and "DIR".
_dctl_tree_options() {
    local i word
    _dctl_tree=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case "$word" in
        --root | --dir | --model)
            [ "${COMP_WORDS[i + 1]}" = = ] && ((i++))
            ((i + 1 < COMP_CWORD)) && _dctl_tree+=("$word" "${COMP_WORDS[i + 1]}")
            ((i++))
            ;;
        esac
    done
}

_dctl_words() {
    "${COMP_WORDS[0]}" "${_dctl_tree[@]}" --complete "$1" 2>/dev/null
}

_dctl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local i word command="" args=() _dctl_tree
    COMPREPLY=()
    _dctl_tree_options
    if [ "$cur" = = ]; then
        cur=""
    elif [ "$prev" = = ] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    case "$prev" in
    --root | --dir)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    --model)
        COMPREPLY=($(compgen -W "$(_dctl_words models)" -- "$cur"))
        return
        ;;
    --state)
        # KEY=N,...: the key being written is the part after the last comma.
        local head="" tail=$cur
        if [[ "$cur" == *,* ]]; then
            head=${cur%,*},
            tail=${cur##*,}
        fi
        [[ "$tail" == *=* ]] && return
        compopt -o nospace 2>/dev/null
        COMPREPLY=($(compgen -P "$head" -S = -W "$(_dctl_words state-keys)" -- "$tail"))
        return
        ;;
    --field)
        COMPREPLY=($(compgen -W "$(_dctl_words fields)" -- "$cur"))
        return
        ;;
    --product)
        COMPREPLY=($(compgen -W "$(_dctl_words models)" -- "$cur"))
        return
        ;;
    --flag)
        COMPREPLY=($(compgen -W "$(_dctl_words flags)" -- "$cur"))
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W "text json sarif" -- "$cur"))
        return
        ;;
    esac

    # The command and the words after it, options and their values left out.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case "$word" in
        --root | --dir | --model | --state | --field | --product | --flag | --format)
            [ "${COMP_WORDS[i + 1]}" = = ] && ((i++))
            ((i++))
            ;;
        -*) ;;
        *) if [ -z "$command" ]; then command=$word; else args+=("$word"); fi ;;
        esac
    done

    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$(_dctl_words options)" -- "$cur"))
        return
    fi
    if [ -z "$command" ]; then
        COMPREPLY=($(compgen -W "$(_dctl_words commands)" -- "$cur"))
        return
    fi
    case "$command" in
    show | cat | list)
        [ ${#args[@]} -eq 0 ] && COMPREPLY=($(compgen -W "$(_dctl_words daemons)" -- "$cur"))
        ;;
    perms)
        if [ ${#args[@]} -eq 0 ]; then
            COMPREPLY=($(compgen -W "encode decode test" -- "$cur"))
        elif [ ${#args[@]} -eq 1 ] && [[ "${args[0]}" == decode || "${args[0]}" == test ]]; then
            # A permission text lists names split by blanks or commas: the
            # name being written is the part after the last comma.
            local head="" tail=$cur
            if [[ "$cur" == *,* ]]; then
                head=${cur%,*},
                tail=${cur##*,}
            fi
            COMPREPLY=($(compgen -P "$head" -W "$(_dctl_words permissions)" -- "$tail"))
        fi
        ;;
    help)
        [ ${#args[@]} -eq 0 ] && COMPREPLY=($(compgen -W "$(_dctl_words commands)" -- "$cur"))
        ;;
    check)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        ;;
    esac
}
complete -F _dctl dctl
