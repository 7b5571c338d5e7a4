# The network side of one open logbook: its LAN listener, Internet endpoint, discovery worker and answering slots.
korvale_module(session_network LAYER runtime DEPS base json discovery logbooks network session store sync)
