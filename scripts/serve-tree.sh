# Sourced by the scripts that need an update server: starts `ovlupdate-server serve` on a free port of
# 127.0.0.1 and waits until it says where it listens.
#
#   start_tree_server SERVER_TOOL TREE LOG   sets server_pid and server_port; on failure shows LOG and
#                                            exits with status 1
#   stop_tree_server                         stops it (nothing when it is not running)

start_tree_server() {
  local tool=$1 tree=$2 log=$3
  "$tool" serve "$tree" --port 0 >"$log" 2>&1 &
  server_pid=$!
  server_port=
  # The server writes its address once it listens; until then only its exit would end the wait.
  for _ in $(seq 100); do
    server_port=$(sed -n 's/^Serveur prêt : http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [ -n "$server_port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Le serveur n'a pas démarré :" >&2
  cat "$log" >&2
  exit 1
}

stop_tree_server() {
  if [ -n "${server_pid:-}" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid"
    wait "$server_pid" 2>/dev/null || true
  fi
}
