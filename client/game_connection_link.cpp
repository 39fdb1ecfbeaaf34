/*
 * Reports whether the game socket's status has the connected bit set.
 */
#include "client/game_connection_link.h"

int vask_game_connection_link::connected() {
    return (connection.connection.get_connection_status() & vask_tcp_connected) ? 1 : 0;
}
