// The reference of startup_bench: a plain SDL program that opens a window of
// the virtual display's size, paints it one colour through the window's
// surface (as the window layer presents its desktop) and waits to be ended.
// Built without the sanitizers: SDL's X11 start-up loads the system's GL
// libraries, which the address sanitizer's interceptors break.
#include <SDL.h>

int main(int, char**) {
    // The hints the window layer gives: no accelerated framebuffer, the X
    // server only.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("plain", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768,
                                          SDL_WINDOW_SHOWN);
    if (window == nullptr) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 128, 128));
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0)
        if (event.type == SDL_QUIT) break;
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
