korvale_module(wsjtx DEPS base json)
